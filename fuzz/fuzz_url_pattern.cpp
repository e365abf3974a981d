// SPDX-License-Identifier: MIT
// The URL pattern parser and matcher. Input lines: the constructor string, a URL to test, and
// optionally a base URL for the pattern.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/url/url.hpp"
#include "base/url_pattern/url_pattern.hpp"

namespace {

std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::base;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view constructor = next_line(rest);
  const std::string_view url_text = next_line(rest);
  std::optional<std::string_view> base;
  if (!rest.empty()) base = next_line(rest);

  auto pattern = UrlPattern::parse(constructor, base);
  if (!pattern) return 0;
  if (auto url = Url::parse(url_text)) (void)pattern->test(*url);
  // A pattern whose constructor string is itself a URL mostly matches that URL; only exercise it.
  if (auto self = Url::parse(constructor)) (void)pattern->test(*self);
  return 0;
}
