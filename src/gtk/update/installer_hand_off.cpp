// SPDX-License-Identifier: MIT
#include "update/installer.hpp"

namespace quillbox::update {

// Packages come through the system's package manager: nothing is handed over here.
bool hands_over_installers() noexcept { return false; }

UpdateResult<void> install(const UpdateInfo& update, std::span<const std::byte> bytes, const HandOffGate& gate) {
  (void)update;
  (void)bytes;
  (void)gate;
  return update_failure(UpdateError::package_install());
}

}  // namespace quillbox::update
