// SPDX-License-Identifier: MIT
#include "bridge/command/request_origin.hpp"

#include <string_view>

namespace quillbox::bridge {
namespace {

// True when `url` has the scheme and host under which the web view serves `scheme`.
bool is_custom_scheme_page(const base::Url& url, std::string_view scheme, bool https, PlatformForm form) {
  if (form.scheme_as_subdomain) {
    const std::string_view web_scheme = https ? "https" : "http";
    return url.scheme() == web_scheme && url.hostname() == std::string(scheme) + ".localhost";
  }
  return url.scheme() == scheme && url.hostname() == "localhost";
}

}  // namespace

RequestOrigin classify_origin(const base::Url& origin, const OriginRules& rules) {
  const bool https = origin.scheme() == "https";
  if (is_custom_scheme_page(origin, asset_scheme, https, rules.form)) return RequestOrigin::local();

  if (const auto& app = rules.app_url; app && origin.scheme() == app->scheme() && origin.hostname() == app->hostname() &&
                                       origin.port_or_default() == app->port_or_default()) {
    return RequestOrigin::local();
  }

  for (const std::string& scheme : rules.custom_schemes) {
    if (scheme == bridge_scheme || scheme == asset_scheme) continue;
    if (is_custom_scheme_page(origin, scheme, https, rules.form)) return RequestOrigin::local();
  }
  return RequestOrigin::remote(origin);
}

RequestOrigin classify_origin(const std::optional<base::Url>& origin, const OriginRules& rules) {
  if (!origin) return RequestOrigin::remote(std::nullopt);
  return classify_origin(*origin, rules);
}

}  // namespace quillbox::bridge
