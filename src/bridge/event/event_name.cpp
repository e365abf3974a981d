// SPDX-License-Identifier: MIT
#include "bridge/event/event_name.hpp"

#include "base/utf8.hpp"
#include "bridge/detail/unicode_alnum.hpp"

namespace quillbox::bridge {

bool is_valid_event_name(std::string_view name) {
  // Ill-formed UTF-8 decodes to U+FFFD, which is not alphanumeric, so it is refused below.
  for (const char32_t c : base::utf8_decode(name)) {
    if (c == U'-' || c == U'/' || c == U':' || c == U'_') continue;
    if (!detail::is_unicode_alphanumeric(c)) return false;
  }
  return true;
}

}  // namespace quillbox::bridge
