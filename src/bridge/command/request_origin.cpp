// SPDX-License-Identifier: MIT
#include "bridge/command/request_origin.hpp"

#include <string_view>
#include <vector>

namespace quillbox::bridge {
namespace {

// True when `url` has the scheme and host under which the web view serves `scheme`.
bool is_custom_scheme_page(const base::Url& url, std::string_view scheme, bool https, PlatformForm form) {
  if (form.scheme_as_subdomain) {
    constexpr std::string_view suffix = ".localhost";
    // classify_origin derives https from the URL itself, so both web schemes are accepted, while a
    // URL of some third scheme is compared with "http" and fails.
    const std::string_view web_scheme = https ? "https" : "http";
    const std::string host = url.hostname();
    // Equals a comparison with scheme + ".localhost" without building that string. For scheme
    // "media" the host must have 5 + 10 = 15 characters, which rules out "media.x.localhost"
    // although its start and end match.
    return url.scheme() == web_scheme && host.size() == scheme.size() + suffix.size() &&
           std::string_view(host).starts_with(scheme) && std::string_view(host).ends_with(suffix);
  }
  return url.scheme() == scheme && url.hostname() == "localhost";
}

void add_scheme_page_origins(std::vector<std::string>& out, std::string_view scheme, PlatformForm form) {
  if (form.scheme_as_subdomain) {
    for (const std::string_view web_scheme : {"http", "https"}) {
      out.push_back(std::string(web_scheme) + "://" + std::string(scheme) + ".localhost");
    }
  } else {
    out.push_back(std::string(scheme) + "://localhost");
  }
}

}  // namespace

RequestOrigin classify_origin(const base::Url& origin, const OriginRules& rules) {
  const bool https = origin.scheme() == "https";
  if (is_custom_scheme_page(origin, asset_scheme, https, rules.form)) return RequestOrigin::local();

  // Ports are compared with defaults filled in, so an http app_url without a port matches an
  // origin that names port 80.
  if (const auto& app = rules.app_url; app && origin.scheme() == app->scheme() &&
                                       origin.hostname() == app->hostname() &&
                                       origin.port_or_default() == app->port_or_default()) {
    return RequestOrigin::local();
  }

  for (const std::string& scheme : rules.custom_schemes) {
    // Listing the bridge scheme among the custom ones does not make its pages local; the asset
    // scheme was already tested above.
    if (scheme == bridge_scheme || scheme == asset_scheme) continue;
    if (is_custom_scheme_page(origin, scheme, https, rules.form)) return RequestOrigin::local();
  }
  // The URL goes along so that grants for remote pages can be matched against it.
  return RequestOrigin::remote(origin);
}

RequestOrigin classify_origin(const std::optional<base::Url>& origin, const OriginRules& rules) {
  if (!origin) return RequestOrigin::remote(std::nullopt);
  return classify_origin(*origin, rules);
}

std::vector<std::string> local_origin_texts(const OriginRules& rules) {
  std::vector<std::string> texts;
  add_scheme_page_origins(texts, asset_scheme, rules.form);
  // Reserved schemes are not skipped here: a listed bridge scheme adds its text, and the filter at
  // the end removes it again unless another rule makes it local.
  for (const std::string& scheme : rules.custom_schemes) add_scheme_page_origins(texts, scheme, rules.form);
  if (const auto& app = rules.app_url) {
    std::string text(app->scheme());
    text += "://";
    text += app->hostname();
    if (const std::string port = app->port(); !port.empty()) text += ":" + port;
    texts.push_back(std::move(text));
  }
  // Kept only as the full classification reads them, so that the shortcut can never admit more.
  std::erase_if(texts, [&](const std::string& text) {
    const auto url = base::Url::parse(text);
    return !url || !classify_origin(*url, rules).is_local();
  });
  return texts;
}

}  // namespace quillbox::bridge
