// SPDX-License-Identifier: MIT
#pragma once
// The web engine's per-user data folder, made before any window exists.

#include <filesystem>

#include "base/result.hpp"

namespace quillbox::host {

// Creates `folder` with its missing parents; an existing folder is fine. Fails with the
// operating system's text (e.g. when a file stands where the folder should be). Thread: any.
result<void> create_data_folder(const std::filesystem::path& folder);

}  // namespace quillbox::host
