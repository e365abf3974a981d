// SPDX-License-Identifier: MIT
#include "app/services/local_file.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/local_path.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::app::services::detail {
namespace {

// Resolves a path to its final local name, and reads a regular file whole under a byte cap.
// Resolving follows links, while reading refuses a link as the last component, so a linked file
// has to be resolved first. Both work from an open handle, so the type and size checks apply to
// the very file that is read. The handle closes on every return path.
class unique_file {
 public:
  explicit unique_file(HANDLE handle) noexcept : m_handle(handle) {}
  unique_file(const unique_file&) = delete;
  unique_file& operator=(const unique_file&) = delete;
  ~unique_file() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  HANDLE get() const noexcept { return m_handle; }
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
  explicit operator bool() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

std::wstring wide(const std::filesystem::path& path) { return path.wstring(); }

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

bool is_system_device_name(std::string_view path) { return base::is_windows_device_name(path); }

result<std::filesystem::path> real_path(const std::filesystem::path& path) {
  // No access rights and backup semantics: opens the entry (a folder too) for its name only.
  const unique_file entry(CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry) return fail("cannot open it");
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(entry.get(), name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return fail("cannot open it");
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  // "\\?\C:\..." is a local drive; "\\?\UNC\server\share\..." is not.
  if (name.size() >= 7 && name.starts_with(L"\\\\?\\") && is_drive_letter(name[4]) && name[5] == L':' &&
      name[6] == L'\\') {
    name.erase(0, 4);
  }
  if (base::is_device_or_network_path(base::win32::to_utf8(name))) return fail("not a local file");
  return std::filesystem::path(name);
}

result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  const unique_file file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return fail("cannot open it");
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) !=
          0) {
    return fail("not a regular file");
  }
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return fail(too_large);

  // The file may grow while it is read: never take more than the cap.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes) return fail(too_large);
      bytes.resize(std::min(bytes.size() + (1 << 20), max_bytes + 1));
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1 << 20));
    if (!ReadFile(file.get(), bytes.data() + filled, want, &got, nullptr)) return fail("cannot read it");
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace quillbox::app::services::detail
