// SPDX-License-Identifier: MIT
#pragma once
// The redirect rules of every HTTP back end: one loop over the back end's hops.

#include "base/http/http_client.hpp"
#include "base/http/http_transport.hpp"

namespace quillbox::base {

// Checks `request` (an http or https URL, valid header fields and user agent: else a builder
// error), then sends it through `transport`: a 301, 302, 303, 307 or 308 with a Location is
// followed, as a GET, up to the request's max_redirects; a Location that is not an http(s) URL,
// a hop from https to http without allow_insecure_redirects and one redirect too many fail with
// a redirect error; credential headers do not follow a hop to another origin. The proxy of
// every hop comes from `request.proxy`, and a request with a timeout that has run out before a
// hop fails with a request error. Returns the first response that is not followed.
// Thread: as the transport.
result<HttpResponse, HttpError> get_following_redirects(const HttpRequest& request, HttpTransport& transport);

}  // namespace quillbox::base
