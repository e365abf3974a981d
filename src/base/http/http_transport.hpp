// SPDX-License-Identifier: MIT
#pragma once
// One hop of an HTTP request, as a back end sends it. Which hops there are (redirects, their
// limits and what follows them) is decided once for every back end by the neutral loop
// (redirect_loop.hpp); a back end only sends the hop it is given.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/http/http_client.hpp"
#include "base/http/http_headers.hpp"
#include "base/url/url.hpp"

namespace quillbox::base {

// A GET of `url` (http or https) with `headers`, through `proxy` (a proxy URL; nullopt: direct).
// `deadline`: when the request has a timeout, the end of the whole request; otherwise the
// request's connect and low-speed limits hold for the hop.
struct HttpHop {
  const Url& url;
  const HttpHeaders& headers;
  const std::optional<std::string>& proxy;
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The final (non-1xx) response head of one hop and its body, which owns the connection.
struct HttpHopResponse {
  int status = 0;
  std::string reason;
  HttpHeaders headers;
  std::unique_ptr<HttpBodySource> body;
};

// Sends the hops of one request, one at a time; it may keep a connection or a session from one
// hop to the next, and a body it returned stays valid after it is gone.
// Thread: one thread at a time per object.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends `hop` and returns once its response head is in; a redirect is a response like any
  // other. Fails with a builder error (the hop cannot be built) or a request error.
  virtual result<HttpHopResponse, HttpError> send(const HttpRequest& request, const HttpHop& hop) = 0;
};

}  // namespace quillbox::base
