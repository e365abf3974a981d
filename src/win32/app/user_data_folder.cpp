// SPDX-License-Identifier: MIT
#include "app/user_data_folder.hpp"

#include "app/services/base_directory.hpp"
#include "base/utf8.hpp"

namespace quillbox::app {

// <local application data>\<identifier>. Without that folder the name alone stands, and the
// web view's creation reports what the system says about it.
std::filesystem::path user_data_folder(const std::string& identifier) {
  const auto local_data = app::services::system_folder_lookup()(app::services::BaseDirectory::local_data);
  return local_data ? base::utf8_path(*local_data) / base::utf8_path(identifier) : base::utf8_path(identifier);
}

}  // namespace quillbox::app
