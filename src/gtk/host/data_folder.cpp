// SPDX-License-Identifier: MIT
#include "host/data_folder.hpp"

#include <system_error>

namespace quillbox::host {

// Creates the folder with any missing parents, turning failures into error results instead of
// exceptions; an existing folder counts as success.
result<void> create_data_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace quillbox::host
