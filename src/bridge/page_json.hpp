// SPDX-License-Identifier: MIT
#pragma once
// Parsing JSON that a page sent (a scheme body, a message) at a cost the host can bound: the
// parsed value may not cost more than a fixed amount of memory, whatever the text's shape (an
// array of empty objects costs the host 28 times its text), and may not nest deeper than
// max_page_json_depth. One member of the top-level object can be read straight into bytes.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "bridge/command/command_request.hpp"

namespace quillbox::bridge {

// What the parsed value may cost, as the parser counts its nodes, strings and containers.
inline constexpr std::size_t max_page_json_value_bytes = std::size_t{256} << 20;
inline constexpr std::string_view page_json_too_large_text = "JSON value too large";

struct PageJsonOptions {
  // A member of the top-level object that, when it is an array of integers from 0 to 255, is
  // read into `PageJson::bytes` (and left an empty array in the value) instead of a tree of
  // numbers. Empty: none.
  std::string_view bytes_member = {};
  std::size_t max_value_bytes = max_page_json_value_bytes;
};

struct PageJson {
  nlohmann::json value;
  std::optional<Bytes> bytes;  // the bytes member, when it was read as bytes
};

// Fails with the parser's text for a syntax error, "recursion limit exceeded" for nesting past
// max_page_json_depth, or page_json_too_large_text when the value would cost more than
// `max_value_bytes`; each is found before the rest of the text is read. Thread: any.
result<PageJson> parse_page_json(std::string_view text, const PageJsonOptions& options = {});

}  // namespace quillbox::bridge
