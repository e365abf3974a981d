// SPDX-License-Identifier: MIT
#include "tools/release/private_file.hpp"

#include <windows.h>

#include <string>

#include "base/utf8.hpp"

namespace quillbox::release {
namespace {

struct handle_closer {
  HANDLE handle;
  ~handle_closer() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

unexpected<error> os_failure(const std::filesystem::path& path, const char* what) {
  return fail("cannot " + std::string(what) + " " + base::path_utf8(path) + ": system error " +
              std::to_string(GetLastError()));
}

}  // namespace

result<void> write_private_file(const std::filesystem::path& path, std::string_view content, bool replace) {
  if (replace && !DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    return os_failure(path, "remove");
  // A file in the user's profile inherits an access list that only the user (and the system)
  // can read; no share mode keeps anyone else from opening it while it is written.
  handle_closer file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_EXISTS) {
      return fail(base::path_utf8(path) + " already exists (use --force to replace it)");
    }
    return os_failure(path, "create");
  }
  DWORD written = 0;
  if (!WriteFile(file.handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
      written != content.size()) {
    return os_failure(path, "write");
  }
  return {};
}

}  // namespace quillbox::release
