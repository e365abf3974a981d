// SPDX-License-Identifier: MIT
#pragma once
// Base-directory variables of path scope entries ("$HOME/Documents/*"): the same names the
// page uses to ask for well-known folders.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillbox::opener {

// The composition root gives the user's folders, the same the path service names by number.
// Resolves a variable name without its "$" ("HOME", "DOWNLOAD", "APPDATA", ...) to an absolute
// folder path; nothing when the name is unknown or the folder cannot be determined.
// Thread: any.
using BaseDirectoryResolver = std::function<std::optional<std::string>(std::string_view variable)>;

}  // namespace quillbox::opener
