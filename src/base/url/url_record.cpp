// SPDX-License-Identifier: MIT
#include "base/url/url_record.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace quillbox::base::detail {
namespace {

// Tells which schemes are special, supplies their default ports and writes a URL record back as
// text. One table serves both lookups, with -1 marking a special scheme that has no default port.
// When a record is written, an optional part that is present but empty still gets its delimiter,
// so an empty query ends in "?".
constexpr std::array<std::pair<std::string_view, int>, 6> special_schemes{{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

bool is_special_scheme(std::string_view scheme) noexcept {
  for (const auto& [name, port] : special_schemes) {
    if (name == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> special_default_port(std::string_view scheme) noexcept {
  for (const auto& [name, port] : special_schemes) {
    // "file" matches by name but fails the port test, so it gets no port, just like an unknown
    // scheme.
    if (name == scheme && port >= 0) return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

bool UrlRecord::is_special() const noexcept { return is_special_scheme(scheme); }

std::string UrlRecord::serialize_path() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const std::string& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string UrlRecord::serialize(bool exclude_fragment) const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // A password alone still needs the "@": an empty name with password "p" is written ":p@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out.push_back('@');
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!has_opaque_path && path.size() > 1 && path.front().empty()) {
    // Without this, a path starting with an empty segment would read back as a host.
    out += "/.";
  }
  out += serialize_path();
  if (query) out += "?" + *query;
  if (!exclude_fragment && fragment) out += "#" + *fragment;
  return out;
}

}  // namespace quillbox::base::detail
