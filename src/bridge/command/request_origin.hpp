// SPDX-License-Identifier: MIT
#pragma once
// Whether a request comes from the application's own content (local) or from elsewhere (remote).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url/url.hpp"
#include "bridge/platform_form.hpp"

namespace quillbox::bridge {

class RequestOrigin {
 public:
  static RequestOrigin local() { return RequestOrigin(true, std::nullopt); }
  // A remote origin without a URL matches no URL pattern.
  static RequestOrigin remote(std::optional<base::Url> url) { return RequestOrigin(false, std::move(url)); }

  bool is_local() const noexcept { return m_local; }
  // The origin URL of a remote origin; nothing for local ones.
  const std::optional<base::Url>& url() const noexcept { return m_url; }

 private:
  RequestOrigin(bool local, std::optional<base::Url> url) : m_local(local), m_url(std::move(url)) {}
  bool m_local;
  std::optional<base::Url> m_url;
};

struct OriginRules {
  std::optional<base::Url> app_url;  // the configured frontend location: its scheme, host and port count as local
  // Custom schemes that the program or a service registered (not the bridge or asset scheme).
  std::vector<std::string> custom_schemes;
  PlatformForm form = platform_form;
};

// Thread: any.
RequestOrigin classify_origin(const base::Url& origin, const OriginRules& rules);
// A request without an origin URL is remote.
RequestOrigin classify_origin(const std::optional<base::Url>& origin, const OriginRules& rules);

// The local origins as the engine writes them in an Origin header: "scheme://host", with a port
// only when it is not the scheme's default. Each one parses and classifies as local, so a header
// equal to one of them needs no parse; any other text must be parsed and classified.
std::vector<std::string> local_origin_texts(const OriginRules& rules);

}  // namespace quillbox::bridge
