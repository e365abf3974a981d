// SPDX-License-Identifier: MIT
#include "base/http/proxy_settings.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/http/header_line.hpp"

namespace quillbox::base {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict dotted-quad form only: a proxy bypass list names addresses as people write them.
std::optional<std::array<unsigned char, 4>> parse_ipv4(std::string_view text) {
  std::array<unsigned char, 4> out{};
  std::size_t part = 0;
  std::size_t i = 0;
  while (part < 4) {
    if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      // Checked after each digit, so value stays small: "256" stops at its third digit, and a
      // fourth digit fails even in "0001".
      if (++digits > 3 || value > 255) return std::nullopt;
      ++i;
    }
    out[part++] = static_cast<unsigned char>(value);
    if (part < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

// Collects up to eight 16-bit groups from left to right, notes where "::" stood, then moves the
// groups behind it to the end. "fd00::1" collects fd00 and 1 with compress_at 1, which expands to
// fd00, six zero groups and 1. The bytes come out high byte first.
std::optional<std::array<unsigned char, 16>> parse_ipv6(std::string_view text) {
  std::array<std::uint16_t, 8> pieces{};
  std::size_t count = 0;
  std::optional<std::size_t> compress_at;
  std::size_t i = 0;
  // A leading "::" is consumed here because the loop expects a group to start with a hex digit.
  if (text.starts_with("::")) {
    compress_at = 0;
    i = 2;
  } else if (text.starts_with(":")) {
    return std::nullopt;
  }
  while (i < text.size()) {
    if (count == 8) return std::nullopt;
    // An embedded IPv4 address may end the text.
    const auto rest = text.substr(i);
    if (rest.find('.') != std::string_view::npos && rest.find(':') == std::string_view::npos) {
      if (count > 6) return std::nullopt;
      auto v4 = parse_ipv4(rest);
      if (!v4) return std::nullopt;
      pieces[count++] = static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]);
      pieces[count++] = static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]);
      i = text.size();
      break;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < text.size() && hex_value(text[i]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(text[i]));
      if (++digits > 4) return std::nullopt;
      ++i;
    }
    if (digits == 0) return std::nullopt;
    pieces[count++] = static_cast<std::uint16_t>(value);
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == ':') {
      // With two "::" the number of zero groups behind each would be ambiguous.
      if (compress_at) return std::nullopt;
      compress_at = count;
      ++i;
    } else if (i == text.size()) {
      // A single colon at the end, as in "1:", lacks its group; "1::" takes the branch above and
      // ends the loop.
      return std::nullopt;
    }
  }
  if (compress_at) {
    // "::" has to stand for at least one group, so eight written groups leave no room for it.
    if (count == 8) return std::nullopt;
    const std::size_t tail = count - *compress_at;
    std::array<std::uint16_t, 8> expanded{};
    std::copy_n(pieces.begin(), *compress_at, expanded.begin());
    std::copy_n(pieces.begin() + static_cast<std::ptrdiff_t>(*compress_at), tail,
                expanded.begin() + static_cast<std::ptrdiff_t>(8 - tail));
    pieces = expanded;
  } else if (count != 8) {
    return std::nullopt;
  }
  std::array<unsigned char, 16> out{};
  for (std::size_t p = 0; p < 8; ++p) {
    out[2 * p] = static_cast<unsigned char>(pieces[p] >> 8);
    out[2 * p + 1] = static_cast<unsigned char>(pieces[p] & 0xFF);
  }
  return out;
}

// Drops brackets first, so "[::1]" from a URL and "::1" from a list give the same bytes. The
// length of the result, 4 or 16, is what later tells the address families apart.
std::optional<std::vector<unsigned char>> parse_ip(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (auto v4 = parse_ipv4(text)) return std::vector<unsigned char>(v4->begin(), v4->end());
  if (auto v6 = parse_ipv6(text)) return std::vector<unsigned char>(v6->begin(), v6->end());
  return std::nullopt;
}

bool prefix_matches(const std::vector<unsigned char>& network, unsigned prefix,
                    const std::vector<unsigned char>& address) {
  if (network.size() != address.size()) return false;
  unsigned bits = prefix;
  for (std::size_t i = 0; i < network.size() && bits > 0; ++i) {
    const unsigned take = std::min(bits, 8U);
    const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
    if ((network[i] & mask) != (address[i] & mask)) return false;
    bits -= take;
  }
  return true;
}

std::optional<std::string> lookup_either_case(const ProxySettings::EnvironmentLookup& lookup, std::string_view upper) {
  for (const std::string& name : {std::string(upper), ascii_lowercase(upper)}) {
    auto value = lookup(name);
    if (value && !trim_http_space(*value).empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

NoProxyList NoProxyList::parse(std::string_view list) {
  NoProxyList out;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view raw = trim_http_space(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (raw.empty()) continue;
    if (raw == "*") {
      out.m_all = true;
      continue;
    }
    const auto slash = raw.find('/');
    if (auto ip = parse_ip(raw.substr(0, slash))) {
      const unsigned max_prefix = static_cast<unsigned>(ip->size() * 8);
      unsigned prefix = max_prefix;
      if (slash != std::string_view::npos) {
        const std::string_view digits = raw.substr(slash + 1);
        if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), is_digit)) continue;
        prefix = static_cast<unsigned>(std::atoi(std::string(digits).c_str()));
        if (prefix > max_prefix) continue;
      }
      out.m_networks.push_back(Network{std::move(*ip), prefix});
      continue;
    }
    std::string domain = ascii_lowercase(raw);
    while (!domain.empty() && domain.front() == '.') domain.erase(domain.begin());
    while (!domain.empty() && domain.back() == '.') domain.pop_back();
    if (!domain.empty()) out.m_domains.push_back(std::move(domain));
  }
  return out;
}

bool NoProxyList::matches(std::string_view host) const {
  if (m_all) return true;
  if (auto ip = parse_ip(host)) {
    return std::any_of(m_networks.begin(), m_networks.end(),
                       [&](const Network& n) { return prefix_matches(n.address, n.prefix, *ip); });
  }
  std::string name = ascii_lowercase(host);
  while (!name.empty() && name.back() == '.') name.pop_back();
  return std::any_of(m_domains.begin(), m_domains.end(), [&](const std::string& domain) {
    if (name == domain) return true;
    return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
  });
}

std::optional<std::string> normalize_proxy_url(std::string_view value) {
  const std::string_view text = trim_http_space(value);
  if (text.empty()) return std::nullopt;
  const auto separator = text.find("://");
  if (separator == std::string_view::npos) {
    return "http://" + std::string(text);
  }
  const std::string scheme = ascii_lowercase(text.substr(0, separator));
  static constexpr std::array<std::string_view, 6> known = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  if (std::find(known.begin(), known.end(), scheme) == known.end()) return std::nullopt;
  if (text.size() == separator + 3) return std::nullopt;  // no host
  return scheme + std::string(text.substr(separator));
}

ProxySettings ProxySettings::direct() { return ProxySettings{}; }

// Leaves the bypass list empty, which is why the address applies to every host.
result<ProxySettings> ProxySettings::fixed(std::string_view proxy_url) {
  auto url = normalize_proxy_url(proxy_url);
  if (!url) return fail("invalid proxy address");
  ProxySettings out;
  out.m_http = *url;
  out.m_https = *url;
  return out;
}

// ALL_PROXY fills both slots first so that the specific variables can replace them. A specific
// value that normalize_proxy_url rejects leaves the ALL_PROXY result in place.
ProxySettings ProxySettings::from_environment(const EnvironmentLookup& lookup) {
  ProxySettings out;
  if (auto all = lookup_either_case(lookup, "ALL_PROXY")) {
    out.m_http = normalize_proxy_url(*all);
    out.m_https = out.m_http;
  }
  if (auto https = lookup_either_case(lookup, "HTTPS_PROXY")) {
    if (auto url = normalize_proxy_url(*https)) out.m_https = std::move(url);
  }
  // Presence alone counts here, even with an empty value. ALL_PROXY may still have supplied
  // m_http.
  if (!lookup("REQUEST_METHOD")) {
    if (auto http = lookup_either_case(lookup, "HTTP_PROXY")) {
      if (auto url = normalize_proxy_url(*http)) out.m_http = std::move(url);
    }
  }
  if (auto no_proxy = lookup_either_case(lookup, "NO_PROXY")) {
    out.m_no_proxy = NoProxyList::parse(*no_proxy);
  }
  return out;
}

ProxySettings ProxySettings::from_process_environment() {
  return from_environment([](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    // getenv is fine here: the update routine only reads the environment.
    const char* value = std::getenv(key.c_str());  // NOLINT(concurrency-mt-unsafe)
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

std::optional<std::string> ProxySettings::proxy_for(std::string_view scheme, std::string_view host) const {
  // The comparison is exact and everything but "https" takes the HTTP proxy, so the scheme has to
  // arrive in lower case.
  const std::optional<std::string>& proxy = scheme == "https" ? m_https : m_http;
  if (!proxy) return std::nullopt;
  if (m_no_proxy.matches(host)) return std::nullopt;
  return proxy;
}

}  // namespace quillbox::base
