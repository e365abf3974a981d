// SPDX-License-Identifier: MIT
#include <filesystem>
#include <system_error>
#include <utility>

#include "update/installer.hpp"
#include "update/installer_launch.hpp"

namespace quillbox::update {

// Prepares the installer from the given bytes in the temporary directory and starts it through the
// gate; any failure before that returns an error without calling the gate.
bool hands_over_installers() noexcept { return true; }

UpdateResult<void> install(const UpdateInfo& update, std::span<const std::byte> bytes, const HandOffGate& gate) {
  std::error_code ec;
  const auto temp_dir = std::filesystem::temp_directory_path(ec);
  if (ec) return update_failure(UpdateError::io(ec.message()));
  auto prepared = prepare_installer(update, bytes, temp_dir);
  if (!prepared) return update_failure(std::move(prepared).error());
  const InstallerLaunch launch = installer_launch(update, *prepared, win32::system_root());
  // Captures by value, so the callback holds nothing of this frame if the gate runs it later.
  gate([exit_hook = update.settings.exit_hook, launch] {
    if (exit_hook) exit_hook();
    win32::launch_installer_and_exit(launch);
  });
  return {};
}

}  // namespace quillbox::update
