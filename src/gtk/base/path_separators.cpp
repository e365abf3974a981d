// SPDX-License-Identifier: MIT
#include "base/path_separators.hpp"

namespace quillbox::base {

// A backslash is an ordinary character of a POSIX file name.
bool backslash_is_separator() noexcept { return false; }

}  // namespace quillbox::base
