// SPDX-License-Identifier: MIT
#pragma once
// Handing a verified package over to its installer: recognise it, write it (or unpack it) into a
// fresh temporary folder, start it and end the program.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "update/download.hpp"
#include "update/installer_arguments.hpp"
#include "update/update_error.hpp"
#include "update/update_info.hpp"

namespace quillbox::update {

enum class PackageFormat { zip, nsis, msi };

// By the first bytes: ZIP ("PK" 03 04 / 05 06 / 07 08, or the spanned-archive marker), then an
// NSIS installer ("MZ"), then an MSI package (the compound-file signature). Thread: any.
std::optional<PackageFormat> detect_package_format(std::span<const std::byte> bytes) noexcept;

// An installer written to disk, ready to start.
struct PreparedInstaller {
  InstallerKind kind = InstallerKind::nsis;
  std::filesystem::path installer;  // the .exe or .msi
  std::filesystem::path folder;     // the fresh folder holding it
};

// Creates `temp_dir`/<product>-<version>-updater-<6 random letters or digits> and writes the
// installer into it as <product>-<version>-installer.exe/.msi, or extracts a ZIP into it and
// takes the first top-level .exe or .msi (case-sensitive). Fails with invalid_installer_format,
// io, archive or no_installer_in_archive; after a failure no folder is left behind.
// Thread: any.
UpdateResult<PreparedInstaller> prepare_installer(const UpdateInfo& update, std::span<const std::byte> bytes,
                                                  const std::filesystem::path& temp_dir);

// What is started and with which parameters. `system_root`: the SYSTEMROOT variable, if set.
struct InstallerLaunch {
  std::string file;  // UTF-8
  std::string parameters;
};
InstallerLaunch installer_launch(const UpdateInfo& update, const PreparedInstaller& prepared,
                                 const std::optional<std::string>& system_root);

// Whether install() can hand a package over on this system (on Windows; elsewhere the system's
// package manager installs the program). Thread: any.
bool hands_over_installers() noexcept;

// On Windows: prepares the installer, runs the exit hook, starts the installer through the shell
// and ends the process with exit code 0, so it returns only failures. Elsewhere installers are not
// handed over yet and it fails with package_install. Thread: any (a worker task).
UpdateResult<void> install(const UpdateInfo& update, std::span<const std::byte> bytes);

// Decides when a prepared hand-off (exit hook, installer start, end of the process) runs: calls
// it at once, which does not return, or keeps it for later and returns.
using HandOffGate = std::function<void(std::function<void()> hand_off)>;

// install(), with the hand-off passed through `gate` once the installer is on disk. Returns
// success when the gate kept the hand-off for later. Thread: any (a worker task).
UpdateResult<void> install(const UpdateInfo& update, std::span<const std::byte> bytes, const HandOffGate& gate);

// download, then install with the verified bytes.
UpdateResult<void> download_and_install(const UpdateInfo& update, const DownloadProgress& progress);

}  // namespace quillbox::update
