// SPDX-License-Identifier: MIT
#include "opener/base_directories.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "win32/opener/shell_text.hpp"

namespace quillbox::opener {
namespace {

// Turns folder variables such as "HOME" or "APPLOG" into Windows paths in UTF-8. The resolver
// returned at the end matches the name and asks the shell or the temp path call on each lookup, so
// nothing is cached. App-specific names append the identifier captured at creation. An unknown
// name, a failed lookup or an empty identifier gives no value.
std::optional<std::string> known_folder(REFKNOWNFOLDERID id) {
  wchar_t* raw = nullptr;
  // KF_FLAG_DONT_VERIFY returns the path without checking that the folder exists.
  const HRESULT found = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
  std::optional<std::string> out;
  if (SUCCEEDED(found) && raw && *raw) out = win32::to_utf8(raw);
  // Runs on failure too; CoTaskMemFree accepts null.
  CoTaskMemFree(raw);
  return out;
}

std::optional<std::string> temp_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // When the buffer is too small the call returns the size it needs, which is above MAX_PATH.
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  // Trailing backslashes are then removed, but three characters always stay, so "C:\" remains a
  // root.
  std::wstring path(buffer, length);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return win32::to_utf8(path);
}

// An empty name is refused because the result would be the shared base folder instead of the app's
// own.
std::optional<std::string> joined(std::optional<std::string> base, const std::string& name, const char* tail = nullptr) {
  if (!base || name.empty()) return std::nullopt;
  std::string out = *base + "\\" + name;
  if (tail) out += std::string("\\") + tail;
  return out;
}

}  // namespace

BaseDirectoryResolver system_base_directories(std::string app_identifier) {
  return [identifier = std::move(app_identifier)](std::string_view variable) -> std::optional<std::string> {
    if (variable == "HOME") return known_folder(FOLDERID_Profile);
    if (variable == "TEMP") return temp_folder();
    if (variable == "CONFIG" || variable == "DATA") return known_folder(FOLDERID_RoamingAppData);
    if (variable == "LOCALDATA" || variable == "CACHE") return known_folder(FOLDERID_LocalAppData);
    if (variable == "AUDIO") return known_folder(FOLDERID_Music);
    if (variable == "DESKTOP") return known_folder(FOLDERID_Desktop);
    if (variable == "DOCUMENT") return known_folder(FOLDERID_Documents);
    if (variable == "DOWNLOAD") return known_folder(FOLDERID_Downloads);
    if (variable == "PICTURE") return known_folder(FOLDERID_Pictures);
    if (variable == "PUBLIC") return known_folder(FOLDERID_Public);
    if (variable == "TEMPLATE") return known_folder(FOLDERID_Templates);
    if (variable == "VIDEO") return known_folder(FOLDERID_Videos);
    if (variable == "APPCONFIG" || variable == "APPDATA") return joined(known_folder(FOLDERID_RoamingAppData), identifier);
    if (variable == "APPLOCALDATA" || variable == "APPCACHE") {
      return joined(known_folder(FOLDERID_LocalAppData), identifier);
    }
    if (variable == "APPLOG") return joined(known_folder(FOLDERID_LocalAppData), identifier, "logs");
    return std::nullopt;
  };
}

}  // namespace quillbox::opener
