// SPDX-License-Identifier: MIT
#pragma once
// Base-directory variables of path scope entries ("$HOME/Documents/*"): the same names the
// page uses to ask for well-known folders.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillbox::opener {

// Resolves a variable name without its "$" ("HOME", "DOWNLOAD", "APPDATA", ...) to an absolute
// folder path; nothing when the name is unknown or the folder cannot be determined.
// Thread: any.
using BaseDirectoryResolver = std::function<std::optional<std::string>(std::string_view variable)>;

// The current user's folders on this system. Known names: AUDIO, CACHE, CONFIG, DATA,
// LOCALDATA, DESKTOP, DOCUMENT, DOWNLOAD, PICTURE, PUBLIC, TEMPLATE, VIDEO, HOME, TEMP, and
// APPCONFIG, APPDATA, APPLOCALDATA, APPCACHE, APPLOG (the corresponding per-user folder
// joined with `app_identifier`). Folders are looked up at each call and need not exist.
BaseDirectoryResolver system_base_directories(std::string app_identifier);

}  // namespace quillbox::opener
