// SPDX-License-Identifier: MIT
#include "host/data_folder.hpp"

#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "win32/host/system_error.hpp"

namespace quillbox::host {

// Creates a folder along with any missing parents and reports failure in the system's words. The
// path is first made absolute with backslashes, because SHCreateDirectoryExW needs a fully
// qualified path.
result<void> create_data_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  std::filesystem::path chosen = ec ? folder : absolute;
  const std::wstring path = chosen.make_preferred().wstring();
  const int code = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (code == ERROR_SUCCESS) return {};
  // These codes also come back when a plain file holds the name, so success needs the directory
  // attribute as well.
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  }
  return fail(win32::system_error_text(static_cast<std::uint32_t>(code)));
}

}  // namespace quillbox::host
