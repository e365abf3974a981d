// SPDX-License-Identifier: MIT
#include "base/minisign_trusted_comment.hpp"

namespace quillbox::base {

// Walks the fields from left to right, splitting each at its first colon so that values may
// contain colons; the result is a view into the text behind `comment`.
std::optional<std::string_view> trusted_comment_field(std::string_view comment, std::string_view name) {
  while (true) {
    const auto tab = comment.find('\t');
    const auto field = comment.substr(0, tab);
    const auto colon = field.find(':');
    if (colon != std::string_view::npos && field.substr(0, colon) == name) return field.substr(colon + 1);
    if (tab == std::string_view::npos) return std::nullopt;
    comment.remove_prefix(tab + 1);
  }
}

}  // namespace quillbox::base
