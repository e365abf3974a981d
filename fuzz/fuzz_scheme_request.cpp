// SPDX-License-Identifier: MIT
// The bridge scheme request parser. Input: the request URL on the first line, then "Name: value"
// header lines up to an empty line, then the body - the shape of an HTTP request.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/command/scheme_handler.hpp"

namespace {

std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::bridge;
  std::string_view rest(reinterpret_cast<const char*>(data), size);

  quillbox::base::SchemeRequest request;
  request.method = "POST";
  request.url = next_line(rest);
  while (!rest.empty()) {
    const std::string_view line = next_line(rest);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.add(std::string(name), std::string(value));
  }
  request.body.assign(rest.begin(), rest.end());

  auto parsed = parse_scheme_request(request);
  if (!parsed) return 0;
  // A parsed request always carries the origin, and its JSON body must serialize.
  if (!parsed->origin) __builtin_trap();
  if (const auto* body = std::get_if<nlohmann::json>(&parsed->body)) {
    (void)body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
