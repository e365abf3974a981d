// SPDX-License-Identifier: MIT
#pragma once
// Starting an installer through the Windows shell; the Windows back end implements these.

#include <optional>
#include <string>

#include "update/installer.hpp"

namespace quillbox::update::win32 {

// The SYSTEMROOT environment variable as UTF-8, or nullopt when unset or not valid UTF-16.
std::optional<std::string> system_root();

// ShellExecuteW(null, "open", file, parameters, null, SW_SHOW), then ends the process with exit
// code 0 at once. The shell's result is not examined: the program has committed to ending.
[[noreturn]] void launch_installer_and_exit(const InstallerLaunch& launch);

}  // namespace quillbox::update::win32
