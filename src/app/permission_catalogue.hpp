// SPDX-License-Identifier: MIT
#pragma once
// The compiled-in permission catalogue of the built-in services, the opener and the updater.

#include <string>
#include <string_view>

#include "app/permission_manifest.hpp"

namespace quillbox::app {

// The app service's command that reports the shell's own version.
inline constexpr std::string_view shell_version_command = "quillbox_version";

// "allow-" / "deny-" + the command name with "_" turned into "-".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// Builds the twelve manifests. Thread: any; each call builds a fresh catalogue.
PermissionCatalogue build_permission_catalogue();

}  // namespace quillbox::app
