// SPDX-License-Identifier: MIT
#pragma once
// WHATWG URL Standard parser and serializer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base {

class Url {
 public:
  // Parses `input` against an optional base, as the URL Standard's basic URL parser.
  // Fails with a short reason ("relative URL without a base", "invalid domain character", ...).
  static result<Url> parse(std::string_view input, const Url* base = nullptr);
  static result<Url> parse(std::string_view input, std::string_view base);

  // The serialization (the `href` of the URL API).
  const std::string& href() const noexcept { return m_href; }

  // Accessors shaped like the URL API's getters.
  std::string protocol() const;  // scheme + ":"
  std::string_view scheme() const noexcept;  // without ":"
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname plus ":port" when a port is present
  std::string hostname() const;  // serialized host ("[::1]" for IPv6), empty when there is none
  std::string port() const;      // empty when the port is absent or the scheme's default
  std::string pathname() const;
  std::string search() const;    // "" or "?..."
  std::string hash() const;      // "" or "#..."
  std::string origin() const;    // ASCII serialization; "null" for an opaque origin

  bool is_special() const noexcept;
  bool has_host() const noexcept;
  // The port, or the scheme's default port when the URL carries none.
  std::optional<std::uint16_t> port_or_default() const noexcept;
  static std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.m_href == b.m_href; }

 private:
  std::string m_href;
  // Component offsets into m_href, filled by the parser (implementation detail).
  struct components {
    std::uint32_t scheme_end = 0;
    std::uint32_t username_begin = 0, username_end = 0;
    std::uint32_t host_begin = 0, host_end = 0;
    std::optional<std::uint16_t> port;
    std::uint32_t path_begin = 0;
    std::optional<std::uint32_t> query_begin;
    std::optional<std::uint32_t> fragment_begin;
    bool has_authority = false;
  } m_parts;
  friend class UrlParser;
};

}  // namespace quillbox::base
