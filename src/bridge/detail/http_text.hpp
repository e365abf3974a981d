// SPDX-License-Identifier: MIT
#pragma once
// Small strict readers for header values and request paths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillbox::bridge::detail {

// Printable ASCII (blank included) and tab: what a header value may hold to be read as text.
bool is_visible_ascii(std::string_view value) noexcept;

// Decimal digits with one optional leading "+", no more than 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) noexcept;

// The path of a URL without query and fragment; "/" when the URL has none.
std::string_view url_path(std::string_view url) noexcept;

struct MediaType {
  std::string essence;  // "type/subtype", lower-cased
};
// Parses "type/subtype *(; name=value)"; tokens and quoted strings as HTTP defines them.
std::optional<MediaType> parse_media_type(std::string_view text);

// Constant-time comparison of two texts of possibly different lengths.
bool constant_time_equal(std::string_view a, std::string_view b) noexcept;

}  // namespace quillbox::bridge::detail
