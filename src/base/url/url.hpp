// SPDX-License-Identifier: MIT
#pragma once
// WHATWG URL Standard parser and serializer. A Url is an immutable value; Thread: any.
// Input is UTF-8 (ill-formed sequences read as U+FFFD). Non-ASCII hosts of special URLs are
// lowercased and Punycode-encoded; code points that need the full IDNA mapping tables (circled
// letters, ligatures, ...) are refused rather than mapped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/url/url_record.hpp"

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
  std::string protocol() const;              // scheme + ":"
  std::string_view scheme() const noexcept;  // without ":"
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname plus ":port" when a port is present
  std::string hostname() const;  // serialized host ("[::1]" for IPv6), empty when there is none
  std::string port() const;      // empty when the port is absent or the scheme's default
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."
  std::string origin() const;  // ASCII serialization; "null" for an opaque origin

  bool is_special() const noexcept;
  bool has_host() const noexcept;
  // True for URLs such as "mailto:a@b.example" whose path is one opaque string.
  bool has_opaque_path() const noexcept;
  // The port, or the scheme's default port when the URL carries none.
  std::optional<std::uint16_t> port_or_default() const noexcept;
  static std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.m_href == b.m_href; }

 private:
  explicit Url(detail::UrlRecord record);

  std::string m_href;
  detail::UrlRecord m_record;
};

}  // namespace quillbox::base
