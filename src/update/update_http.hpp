// SPDX-License-Identifier: MIT
#pragma once
// The HTTP requests of the update client: one way of building them for the manifest and for
// the package.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/http/http_client.hpp"
#include "update/update_error.hpp"
#include "update/update_info.hpp"

namespace quillbox::update {

// The largest release manifest read; a real one is a few kilobytes.
inline constexpr std::uint64_t max_manifest_bytes = 4 * 1024 * 1024;

// The User-Agent of every update request.
inline constexpr std::string_view updater_user_agent = "quillbox-updater/1.0";

// Sets `name` to `value`, replacing a field of the same name (in place) or adding one.
void set_header(base::HttpHeaders& headers, std::string name, std::string value);

// `headers`, plus "Accept: <accept>" when they hold no Accept field.
base::HttpHeaders with_default_accept(base::HttpHeaders headers, std::string_view accept);

// A GET of `url` with the settings' user agent, certificate flags, timeout, proxy rule (direct
// for no_proxy, the fixed proxy, else the environment's) and redirects to http only with the
// insecure-transport setting. Fails with an HTTP-client error when
// the proxy cannot be used.
UpdateResult<base::HttpRequest> make_update_request(const UpdateRequestSettings& settings, std::string url,
                                                    base::HttpHeaders headers);

// The settings' client factory, or the platform's client. Fails with an HTTP-client error.
UpdateResult<std::unique_ptr<base::HttpClient>> make_update_http_client(const UpdateRequestSettings& settings);

}  // namespace quillbox::update
