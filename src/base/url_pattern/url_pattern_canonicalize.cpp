// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern_canonicalize.hpp"

#include <cstdint>

#include "base/url/url.hpp"
#include "base/url/url_domain.hpp"
#include "base/url/url_encode_sets.hpp"
#include "base/url/url_host.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {

result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = Url::parse(std::string(value) + "://dummy.invalid/");
  if (!url) return fail("invalid protocol in URL pattern");
  return std::string(url->scheme());
}

result<std::string> canonicalize_username(std::string_view value) { return percent_encode(value, EncodeSet::userinfo); }

result<std::string> canonicalize_password(std::string_view value) { return percent_encode(value, EncodeSet::userinfo); }

result<std::string> canonicalize_hostname(std::string_view value, bool special) {
  if (value.empty()) return std::string();
  if (!special) {
    for (const char c : value) {
      if (is_forbidden_host_code_point(c)) return fail("invalid hostname in URL pattern");
    }
    return percent_encode(value, EncodeSet::c0_control);
  }
  // Fixed pieces of a hostname ("." or "example.com" around a wildcard) are not whole hosts, so
  // they go through domain-to-ASCII without the IPv4 reading that a whole host would get.
  auto ascii = domain_to_ascii(utf8_sanitize(url_percent_decode(value)));
  if (!ascii) return fail("invalid hostname in URL pattern");
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(c)) return fail("invalid hostname in URL pattern");
  }
  return std::move(*ascii);
}

result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') return fail("invalid IPv6 hostname in URL pattern");
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c);
  }
  return out;
}

result<std::string> canonicalize_port(std::string_view value) {
  if (value.empty()) return std::string();
  std::uint32_t port = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return fail("invalid port in URL pattern");
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return fail("invalid port in URL pattern");
  }
  return std::to_string(port);
}

result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // Parsed as the path of a hierarchical URL of a non-special scheme; "?" and "#" are part of
  // the path text here, and "/-" keeps a relative piece from being read as dot segments alone.
  std::string text = "q://h";
  if (!leading_slash) text += "/-";
  for (const char c : value) {
    if (c == '?') {
      text += "%3F";
    } else if (c == '#') {
      text += "%23";
    } else {
      text.push_back(c);
    }
  }
  auto url = Url::parse(text);
  if (!url) return fail("invalid pathname in URL pattern");
  std::string path = url->pathname();
  if (!leading_slash) path.erase(0, 2);
  return path;
}

result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  return percent_encode(value, EncodeSet::c0_control);
}

result<std::string> canonicalize_search(std::string_view value) { return percent_encode(value, EncodeSet::query); }

result<std::string> canonicalize_hash(std::string_view value) { return percent_encode(value, EncodeSet::fragment); }

}  // namespace quillbox::base::detail
