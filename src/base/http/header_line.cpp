// SPDX-License-Identifier: MIT
#include "base/http/header_line.hpp"

#include <string>

namespace quillbox::base {

// Turns the text of a response head into trimmed header fields, with parse_header_block cutting it
// into lines and parse_header_field splitting each line after the first.
std::string_view trim_http_space(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  const auto begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

std::optional<HttpHeaders::Field> parse_header_field(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return HttpHeaders::Field{std::string(trim_http_space(line.substr(0, colon))),
                            std::string(trim_http_space(line.substr(colon + 1)))};
}

HttpHeaders parse_header_block(std::string_view head) {
  HttpHeaders headers;
  std::string_view rest = head;
  bool status_line = true;
  while (!rest.empty()) {
    const auto end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    // A last line without CRLF is still parsed; emptying rest then ends the loop.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    if (status_line) {
      status_line = false;
      continue;
    }
    // The blank line that closes a head has no colon and is skipped here, like other lines without
    // one.
    if (auto field = parse_header_field(line)) headers.add(std::move(field->first), std::move(field->second));
  }
  return headers;
}

}  // namespace quillbox::base
