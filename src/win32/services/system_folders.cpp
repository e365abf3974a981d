// SPDX-License-Identifier: MIT
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "host/process.hpp"
#include "app/services/base_directory.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::app::services {
namespace {

std::optional<std::string> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::string> out;
  if (SUCCEEDED(hr) && path) out = base::win32::to_utf8(path);
  // The buffer is the caller's even when the call fails.
  CoTaskMemFree(path);
  return out;
}

std::optional<std::string> temp_folder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::nullopt;
  std::wstring path(buffer, length);
  // GetTempPathW ends its answer with a separator; the folder is named without it.
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return base::win32::to_utf8(path);
}

std::optional<std::string> lookup(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::audio: return known_folder(FOLDERID_Music);
    case BaseDirectory::cache:
    case BaseDirectory::local_data: return known_folder(FOLDERID_LocalAppData);
    case BaseDirectory::config:
    case BaseDirectory::data: return known_folder(FOLDERID_RoamingAppData);
    case BaseDirectory::document: return known_folder(FOLDERID_Documents);
    case BaseDirectory::download: return known_folder(FOLDERID_Downloads);
    case BaseDirectory::picture: return known_folder(FOLDERID_Pictures);
    case BaseDirectory::public_share: return known_folder(FOLDERID_Public);
    case BaseDirectory::video: return known_folder(FOLDERID_Videos);
    case BaseDirectory::desktop: return known_folder(FOLDERID_Desktop);
    case BaseDirectory::template_dir: return known_folder(FOLDERID_Templates);
    case BaseDirectory::home: return known_folder(FOLDERID_Profile);
    case BaseDirectory::temp: return temp_folder();
    case BaseDirectory::resource: {
      auto executable = host::current_executable();
      if (!executable) return std::nullopt;
      return base::win32::to_utf8(executable->parent_path().wstring());
    }
    default:
      // No per-user executable, font or runtime folder exists on Windows.
      return std::nullopt;
  }
}

}  // namespace

FolderLookup system_folder_lookup() { return &lookup; }

}  // namespace quillbox::app::services
