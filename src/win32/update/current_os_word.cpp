// SPDX-License-Identifier: MIT
#include "update/update_target.hpp"

namespace quillbox::update {

std::string_view current_os_word() noexcept { return "windows"; }

}  // namespace quillbox::update
