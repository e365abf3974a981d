// SPDX-License-Identifier: MIT
#pragma once
// Which proxy carries an HTTP request. Resolved by us rather than by the HTTP library, so that
// every back end reads the environment the same way.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base {

// One parsed NO_PROXY list. Entries are comma-separated and trimmed; "*" bypasses every host; an IP
// address or CIDR block ("10.0.0.0/8", "::1", "fd00::/8") matches IP-literal hosts in it; a domain
// ("example.com" or ".example.com") matches that name and every name below it, ignoring case.
// Thread: any (a value).
class NoProxyList {
 public:
  NoProxyList() = default;
  static NoProxyList parse(std::string_view list);

  // `host` as it appears in a URL: a name, a dotted IPv4 address or a bracketed IPv6 address.
  bool matches(std::string_view host) const;
  bool empty() const noexcept { return !m_all && m_domains.empty() && m_networks.empty(); }

 private:
  struct Network {
    std::vector<unsigned char> address;  // 4 or 16 bytes
    unsigned prefix = 0;                 // leading bits that must match
  };
  bool m_all = false;
  std::vector<std::string> m_domains;  // lower case, without a leading or trailing dot
  std::vector<Network> m_networks;
};

// The proxy rule of one request: direct, one proxy for every scheme, or the proxies named by the
// environment. Thread: any (a value).
class ProxySettings {
 public:
  // Reads one environment variable; nullopt when it is not set.
  using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

  // No proxy at all, whatever the environment says. Also the default.
  static ProxySettings direct();
  // `proxy_url` for every scheme and host. A value without a scheme means http://. Fails with a
  // short reason when the value is empty or its scheme is not http, https, socks4, socks4a, socks5
  // or socks5h.
  static result<ProxySettings> fixed(std::string_view proxy_url);
  // ALL_PROXY, HTTPS_PROXY and HTTP_PROXY (the upper-case name first, then the lower-case one;
  // empty values count as unset), bypassed for hosts in NO_PROXY (or no_proxy). HTTP_PROXY in
  // either case is ignored when REQUEST_METHOD is set, since a CGI program's environment takes
  // HTTP_* from request headers. Values that are not usable proxy URLs are ignored.
  static ProxySettings from_environment(const EnvironmentLookup& lookup);
  // The same over the process environment. Thread: any, as long as nothing changes the
  // environment concurrently.
  static ProxySettings from_process_environment();

  // The proxy URL for a request to `scheme`://`host` (scheme "http" or "https", lower case), or
  // nullopt to connect directly.
  std::optional<std::string> proxy_for(std::string_view scheme, std::string_view host) const;

  bool is_direct() const noexcept { return !m_http && !m_https; }

 private:
  std::optional<std::string> m_http;
  std::optional<std::string> m_https;
  NoProxyList m_no_proxy;
};

// Normalises one proxy value: trims it, adds "http://" when it has no scheme, and checks the
// scheme. nullopt when the value cannot serve as a proxy. Thread: any.
std::optional<std::string> normalize_proxy_url(std::string_view value);

}  // namespace quillbox::base
