// SPDX-License-Identifier: MIT
#include "base/path_separators.hpp"

namespace quillbox::base {

bool backslash_is_separator() noexcept { return true; }

}  // namespace quillbox::base
