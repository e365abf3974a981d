// SPDX-License-Identifier: MIT
#pragma once
// Command lines for handing a downloaded installer over to Windows: pure text building, so it is
// the same on every build.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::update {

// How visible the installer is ("installMode" of the updater settings).
enum class WindowsInstallMode { basic_ui = 0, quiet = 1, passive = 2 };

// "basicUi", "quiet" or "passive"; nullopt for anything else.
std::optional<WindowsInstallMode> parse_windows_install_mode(std::string_view text) noexcept;
std::string_view windows_install_mode_name(WindowsInstallMode mode) noexcept;

// NSIS installer (started directly) or MSI package (started through msiexec).
enum class InstallerKind { nsis, msi };

// The arguments the mode contributes: none / "/S" "/R" / "/P" "/R" for NSIS; "/qb+", "/quiet",
// "/passive" for msiexec.
std::vector<std::string> nsis_mode_arguments(WindowsInstallMode mode);
std::string_view msiexec_mode_argument(WindowsInstallMode mode) noexcept;

// One relaunch argument (UTF-8) escaped for the NSIS installer's command line.
std::string escape_nsis_argument(std::string_view argument);
// One relaunch argument escaped for the msiexec LAUNCHAPPARGS property.
std::string escape_msi_argument(std::string_view argument);

// The parameters string for an NSIS installer: mode arguments, "/UPDATE", "/ARGS", the escaped
// relaunch arguments, the installer arguments unchanged; joined with single spaces.
std::string nsis_parameters(WindowsInstallMode mode, std::span<const std::string> relaunch_arguments,
                            std::span<const std::string> installer_arguments);

// The msiexec parameters string: "/i", the quoted package path, the mode argument,
// "/promptrestart", the installer arguments, "AUTOLAUNCHAPP=True", LAUNCHAPPARGS="...".
std::string msi_parameters(WindowsInstallMode mode, std::string_view package_path,
                           std::span<const std::string> relaunch_arguments,
                           std::span<const std::string> installer_arguments);

// SYSTEMROOT + "\System32\msiexec.exe", or plain "msiexec.exe" (found by the shell's search)
// when the variable is unset.
std::string msiexec_path(const std::optional<std::string>& system_root);

// The relaunch arguments: the process arguments without the program path.
std::vector<std::string> relaunch_arguments(std::span<const std::string> process_arguments);

}  // namespace quillbox::update
