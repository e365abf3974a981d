// SPDX-License-Identifier: MIT
#include "app/user_data_folder.hpp"

#include <cstdlib>

namespace quillbox::app {

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>.
std::filesystem::path user_data_folder(const std::string& identifier) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // Unset, empty and relative values all fall through to HOME; a relative one would make the
  // folder depend on the working directory.
  if (data_home && *data_home && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / identifier;
  }
  const char* home = std::getenv("HOME");
  // With HOME unset the result is relative, starting at ./.local/share.
  return std::filesystem::path(home ? home : ".") / ".local" / "share" / identifier;
}

}  // namespace quillbox::app
