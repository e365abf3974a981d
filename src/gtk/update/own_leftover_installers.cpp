// SPDX-License-Identifier: MIT
#include "update/leftover_installers.hpp"

namespace quillbox::update {

// No installer is handed over here, so none leaves a folder behind.
void remove_own_leftover_installers(std::string_view product, const base::SemVer& running) {
  (void)product;
  (void)running;
}

}  // namespace quillbox::update
