// SPDX-License-Identifier: MIT
#pragma once
// Files that only their owner may read, for secret keys.

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::release {

// Creates `path` readable and writable by its owner alone and writes `content` to it. The
// permissions are set when the file is created, never after, so the secret is not readable for
// a moment. An existing file is refused unless `replace`, and is then removed first rather than
// rewritten, so its old permissions do not carry over. Thread: any.
result<void> write_private_file(const std::filesystem::path& path, std::string_view content, bool replace);

}  // namespace quillbox::release
