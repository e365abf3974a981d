// SPDX-License-Identifier: MIT
#pragma once
// A small HTTP client interface: GET requests with streamed response bodies, redirects followed by
// us (redirect_loop.hpp), proxies chosen by us (proxy_settings.hpp). One back end per platform,
// each sending single hops (http_transport.hpp): libcurl on Linux (src/gtk/http), WinHTTP on
// Windows (src/win32/http).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http/http_headers.hpp"
#include "base/http/proxy_settings.hpp"
#include "base/result.hpp"

namespace quillbox::base {

struct HttpRequest {
  std::string url;  // absolute http or https URL
  HttpHeaders headers;
  std::string user_agent;  // sent as User-Agent when not empty
  // Limit for the whole exchange: connecting, redirects and reading the body. None: the two
  // limits below instead.
  std::optional<std::chrono::milliseconds> timeout;
  // Without `timeout`: connecting, the TLS handshake included, must end within `connect_timeout`,
  // and a hop that receives no byte for `low_speed_timeout` fails (head or body), so a silent
  // server cannot hold a caller forever.
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds low_speed_timeout = std::chrono::minutes(1);
  ProxySettings proxy = ProxySettings::direct();
  // Accept any server certificate (this also skips the host-name check).
  bool accept_invalid_certs = false;
  // Accept a trusted certificate issued for another host name.
  bool accept_invalid_hostnames = false;
  // Redirects followed before the request fails with "error following redirect".
  int max_redirects = 10;
  // Follow a redirect from https to http. Off, such a hop fails with "error following redirect".
  bool allow_insecure_redirects = false;
  // Reading a body that announces or reaches more bytes fails with a body error. None: no cap.
  std::optional<std::uint64_t> max_body_bytes;
};

// The message families of the client; the display text is fixed per family.
enum class HttpErrorKind {
  builder,   // "builder error": the request could not be built
  request,   // "error sending request": connecting, TLS, writing, reading the response head
  body,      // "request or response body error": reading the body failed
  decode,    // "error decoding response body": the body is not what the caller expected
  redirect,  // "error following redirect"
  upgrade,   // "error upgrading connection"
};

// What went wrong underneath, for decisions and diagnostics; it does not change the display text.
enum class HttpFailure {
  invalid_request,
  connect,
  tls,
  timeout,
  too_many_redirects,
  bad_redirect,
  protocol,
  truncated_body,
  too_large,
  aborted,
  other,
};

// One failure of the client. Thread: any (a value).
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::request;
  HttpFailure failure = HttpFailure::other;
  std::string url;     // the URL concerned, or empty
  std::string detail;  // the back end's own words, for logs; not part of the display text

  // The family's text, then " for url (" + url + ")" when a URL is concerned.
  std::string text() const;
  std::string message() const { return text(); }
};

using HttpResult = result<void, HttpError>;

// What a back end hands to HttpResponse to stream the body. Thread: as the response.
class HttpBodySource {
 public:
  virtual ~HttpBodySource() = default;
  // The next chunk as the transport delivered it, valid until the next call; an empty span at the
  // end of the body.
  virtual result<std::span<const std::byte>, HttpError> next_chunk() = 0;
};

// The final response of a request, after redirects: status and headers are read, the body is
// streamed on demand. Owns the connection until destroyed. Move-only.
// Thread: one thread at a time per object.
class HttpResponse {
 public:
  // `body_limit`: the request's max_body_bytes.
  HttpResponse(int status, std::string reason, HttpHeaders headers, std::string url,
               std::unique_ptr<HttpBodySource> body, std::optional<std::uint64_t> body_limit = std::nullopt);

  int status() const noexcept { return m_status; }
  // The reason phrase as sent (empty over HTTP/2).
  const std::string& reason() const noexcept { return m_reason; }
  const HttpHeaders& headers() const noexcept { return m_headers; }
  // The URL that answered, after redirects.
  const std::string& url() const noexcept { return m_url; }
  bool is_success() const noexcept { return m_status >= 200 && m_status < 300; }

  // Calls `on_chunk` for every chunk in arrival order, chunk sizes as the transport delivers them.
  // Returning false from `on_chunk` stops reading without error. Fails with a body error (the
  // chunks delivered so far stay delivered); with a body limit, before the first chunk when the
  // announced length is above it, and before the chunk that would pass it.
  HttpResult read_body(const std::function<bool(std::span<const std::byte>)>& on_chunk);
  // The whole body as bytes in one string.
  result<std::string, HttpError> read_text();

 private:
  int m_status;
  std::string m_reason;
  HttpHeaders m_headers;
  std::string m_url;
  std::unique_ptr<HttpBodySource> m_body;
  std::optional<std::uint64_t> m_body_limit;
  std::uint64_t m_received = 0;
};

// Sends requests. Thread: one request at a time per client; clients are cheap to make.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends a GET and follows redirects (301, 302, 303, 307, 308 with a Location) up to the request's
  // limit, choosing the proxy for every hop from `request.proxy`. Returns once the final response's
  // head has arrived; non-2xx statuses are responses, not failures.
  virtual result<HttpResponse, HttpError> get(const HttpRequest& request) = 0;
};

// The platform's client: libcurl with the system's CA store on Linux, WinHTTP with the Windows
// trust store on Windows.
result<std::unique_ptr<HttpClient>, HttpError> make_http_client();

// Drops the resident code of the platform client's own libraries, for a process that has made
// its requests (the start-up update check) and may not make another for the rest of its life;
// the next request loads the code again from the page cache. Thread: any.
void release_http_client_code();

// The standard reason phrase of an HTTP status code, or nullopt for a code without one.
std::optional<std::string_view> standard_reason_phrase(int status);

// The announced body length: the Content-Length value when it is visible ASCII (or tab) and an
// unsigned decimal number with an optional leading "+"; otherwise nullopt. Thread: any.
std::optional<std::uint64_t> announced_content_length(const HttpHeaders& headers);

// True for a header name that is an HTTP token, and a value without CR, LF or NUL. Thread: any.
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

// The redirect rules of get_following_redirects (redirect_loop.hpp), which every client's
// get() runs over its own hops. Thread: any.
bool is_redirect(int status);
// True for a hop from https to http, which the request must allow.
bool is_insecure_redirect(std::string_view from_scheme, std::string_view to_scheme);
// Headers that carry credentials and must not follow a redirect to another origin.
bool is_credential_header(std::string_view name);

}  // namespace quillbox::base
