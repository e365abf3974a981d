// SPDX-License-Identifier: MIT
#include "opener/link_script.hpp"

#include "embedded/opener_link_js.hpp"

namespace quillbox::opener {

// Hands out the embedded script text as a view, without copying it.
std::string_view link_script() { return embedded::opener_link_js; }

}  // namespace quillbox::opener
