// SPDX-License-Identifier: MIT
#include "base/url/url.hpp"

#include <utility>

#include "base/url/url_parser.hpp"

namespace quillbox::base {

// Wraps a parsed record as a value whose href text is built once, while the other getters assemble
// their strings from the record on each call. Both parse overloads end in this constructor, so a
// Url exists only after a successful parse. The record must be serialized before it is moved from,
// which holds because m_href is declared before m_record. Equality compares the href alone.
Url::Url(detail::UrlRecord record) : m_href(record.serialize()), m_record(std::move(record)) {}

result<Url> Url::parse(std::string_view input, const Url* base) {
  // The base's record is only borrowed for this call.
  auto record = detail::parse_url_record(input, base != nullptr ? &base->m_record : nullptr);
  if (!record) return unexpected(std::move(record).error());
  return Url(std::move(*record));
}

result<Url> Url::parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  // The base's own error is replaced, so callers can tell a bad base from a bad input.
  if (!base_url) return fail("invalid base URL");
  return parse(input, &*base_url);
}

std::string Url::protocol() const { return m_record.scheme + ":"; }

std::string_view Url::scheme() const noexcept { return m_record.scheme; }

std::string Url::username() const { return m_record.username; }

std::string Url::password() const { return m_record.password; }

std::string Url::host() const {
  // Without a host the port is not looked at; an empty host that is present still goes on to the
  // port check.
  if (!m_record.host) return {};
  if (!m_record.port) return *m_record.host;
  return *m_record.host + ":" + std::to_string(*m_record.port);
}

std::string Url::hostname() const { return m_record.host.value_or(std::string()); }

std::string Url::port() const { return m_record.port ? std::to_string(*m_record.port) : std::string(); }

std::string Url::pathname() const { return m_record.serialize_path(); }

std::string Url::search() const {
  // A missing query and an empty one both read as "", so this getter cannot tell them apart.
  if (!m_record.query || m_record.query->empty()) return {};
  return "?" + *m_record.query;
}

std::string Url::hash() const {
  if (!m_record.fragment || m_record.fragment->empty()) return {};
  return "#" + *m_record.fragment;
}

// Builds scheme, host and explicit port for the five network schemes and gives "null" for the
// rest, "file" included. User name, password and path are left out.
std::string Url::origin() const {
  const std::string& scheme = m_record.scheme;
  if (scheme == "blob") {
    // A blob URL made from an http(s) URL carries that URL's origin; every other one is opaque.
    auto inner = parse(m_record.serialize_path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
    std::string out = scheme + "://" + m_record.host.value_or(std::string());
    if (m_record.port) out += ":" + std::to_string(*m_record.port);
    return out;
  }
  return "null";
}

bool Url::is_special() const noexcept { return m_record.is_special(); }

bool Url::has_host() const noexcept { return m_record.host.has_value(); }

bool Url::has_opaque_path() const noexcept { return m_record.has_opaque_path; }

std::optional<std::uint16_t> Url::port_or_default() const noexcept {
  // An explicit port wins; a scheme without a known default gives nothing.
  if (m_record.port) return m_record.port;
  return default_port(m_record.scheme);
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) noexcept {
  return detail::special_default_port(scheme);
}

}  // namespace quillbox::base
