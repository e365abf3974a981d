// SPDX-License-Identifier: MIT
#include "opener/path_probe.hpp"

#include <windows.h>

#include "base/local_path.hpp"
#include "opener/reveal_plan.hpp"
#include "win32/base/system_error.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::opener::detail {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." and "\\server\share\..." are absolute; "C:dir" and "\dir" depend on the current
// drive's working directory and count as relative.
bool is_absolute(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && is_separator(path[2])) return true;
  return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

// The length of the root: "C:\" or "\\server\share\" (or "\\?\C:\").
std::size_t root_length(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) {
    const std::wstring rest = path.substr(4);
    return 4 + root_length(rest);
  }
  if (path.size() >= 3 && path[1] == L':' && is_separator(path[2])) return 3;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    std::size_t server_end = path.find_first_of(L"\\/", 2);
    if (server_end == std::wstring::npos) return path.size();
    std::size_t share_end = path.find_first_of(L"\\/", server_end + 1);
    return share_end == std::wstring::npos ? path.size() : share_end + 1;
  }
  return 0;
}

}  // namespace

result<std::string> absolute_path(std::string_view path) {
  const std::wstring wide = base::win32::to_wide(path);
  if (is_absolute(wide)) return std::string(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return fail(base::win32::system_error_text(GetLastError()));
  std::wstring out(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, out.data(), nullptr);
  if (written == 0 || written >= needed) return fail(base::win32::system_error_text(GetLastError()));
  out.resize(written);
  return base::win32::to_utf8(out);
}

result<bool> path_exists(const std::string& path) {
  // "C:\dir\nul.txt" is the NUL device in every folder; asking about it asks the device.
  if (base::is_windows_device_name(path)) return fail(std::string(not_local_text));
  const std::wstring wide = base::win32::to_wide(path);
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
  return fail(base::win32::system_error_text(code));
}

std::optional<std::string> parent_folder(const std::string& path) {
  std::wstring wide = base::win32::to_wide(path);
  const std::size_t root = root_length(wide);
  while (wide.size() > root && is_separator(wide.back())) wide.pop_back();
  if (wide.size() <= root) return std::nullopt;
  std::size_t cut = wide.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 < root) return std::nullopt;
  // The parent of "C:\dir" is the root itself, separator included.
  std::wstring parent = wide.substr(0, cut + 1 <= root ? root : cut);
  if (parent.empty()) return std::nullopt;
  return base::win32::to_utf8(parent);
}

bool is_device_or_network_path(std::string_view path) {
  if (!base::is_device_or_network_path(path)) return false;
  // "\\?\C:\a\..\b" kept its prefix because the short form would name another file; it is
  // still a path on a local drive.
  const bool drive = path.size() >= 7 && path.starts_with("\\\\?\\") &&
                     ((path[4] >= 'A' && path[4] <= 'Z') || (path[4] >= 'a' && path[4] <= 'z')) && path[5] == ':' &&
                     path[6] == '\\';
  return !drive;
}

bool uses_extended_length_paths() { return true; }

}  // namespace quillbox::opener::detail
