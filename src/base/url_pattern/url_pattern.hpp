// SPDX-License-Identifier: MIT
#pragma once
// WHATWG URL Pattern matcher: "https://*.example.com/*", "https://app.example/:path*", ...
// A pattern has one component pattern for each of protocol, username, password, hostname, port,
// pathname, search and hash; a URL matches when every component matches. Components that the
// constructor string leaves out match anything, except that naming a host pins the port to the
// scheme's default unless a port is given. Matching is case-sensitive.
// Thread: any; a parsed pattern is immutable.

#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/url/url.hpp"
#include "base/url_pattern/url_pattern_component.hpp"

namespace quillbox::base {

class UrlPattern {
 public:
  // Parses a constructor string, resolving components it leaves out against `base` (a URL).
  // Fails ("invalid URL pattern: ...") on a syntax error, on a relative pattern without a base,
  // on text that cannot occur in its component, or on a regexp group that does not compile.
  static result<UrlPattern> parse(std::string_view constructor_string, std::optional<std::string_view> base = {});

  // Whether `url` matches every component. A component value past the matcher's length limit
  // (1 MiB, or 64 KiB with regexp groups) does not match.
  bool test(const Url& url) const;

 private:
  UrlPattern() = default;

  detail::PatternComponent m_protocol;
  detail::PatternComponent m_username;
  detail::PatternComponent m_password;
  detail::PatternComponent m_hostname;
  detail::PatternComponent m_port;
  detail::PatternComponent m_pathname;
  detail::PatternComponent m_search;
  detail::PatternComponent m_hash;
};

}  // namespace quillbox::base
