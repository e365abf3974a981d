// SPDX-License-Identifier: MIT
// The URL parser. Input: the URL text, optionally followed by a line feed and a base URL.
// A parsed URL's href must parse again to the same href, and so must its origin.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/url/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillbox::base::Url;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view input = text.substr(0, newline);

  std::optional<Url> base;
  if (newline != std::string_view::npos) {
    auto parsed_base = Url::parse(text.substr(newline + 1));
    if (parsed_base) base = std::move(*parsed_base);
  }
  auto url = Url::parse(input, base ? &*base : nullptr);
  if (!url) return 0;

  const std::string& href = url->href();
  auto again = Url::parse(href);
  if (!again) __builtin_trap();
  if (again->href() != href) __builtin_trap();

  (void)url->protocol();
  (void)url->username();
  (void)url->password();
  (void)url->host();
  (void)url->port();
  (void)url->pathname();
  (void)url->search();
  (void)url->hash();
  (void)url->port_or_default();
  const std::string origin = url->origin();
  if (origin != "null") {
    auto origin_url = Url::parse(origin);
    if (!origin_url || origin_url->origin() != origin) __builtin_trap();
  }
  return 0;
}
