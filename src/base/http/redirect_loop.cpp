// SPDX-License-Identifier: MIT
#include "base/http/redirect_loop.hpp"

#include <utility>

namespace quillbox::base {
namespace {

using Clock = std::chrono::steady_clock;

HttpError make_error(HttpErrorKind kind, HttpFailure failure, std::string url, std::string detail) {
  return HttpError{kind, failure, std::move(url), std::move(detail)};
}

bool is_http_url(const Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

HttpResult check_request(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers.fields()) {
    if (!is_valid_header_name(name) || !is_valid_header_value(value)) {
      return unexpected(
          make_error(HttpErrorKind::builder, HttpFailure::invalid_request, request.url, "invalid header " + name));
    }
  }
  if (!is_valid_header_value(request.user_agent)) {
    return unexpected(
        make_error(HttpErrorKind::builder, HttpFailure::invalid_request, request.url, "invalid user agent"));
  }
  return {};
}

// Credentials meant for one server are not handed to another.
HttpHeaders without_credentials(const HttpHeaders& headers) {
  HttpHeaders kept;
  for (const auto& [name, value] : headers.fields()) {
    if (!is_credential_header(name)) kept.add(name, value);
  }
  return kept;
}

}  // namespace

result<HttpResponse, HttpError> get_following_redirects(const HttpRequest& request, HttpTransport& transport) {
  if (auto checked = check_request(request); !checked) return unexpected(std::move(checked).error());
  auto first = Url::parse(request.url);
  if (!first || !is_http_url(*first)) {
    return unexpected(
        make_error(HttpErrorKind::builder, HttpFailure::invalid_request, request.url, "not an http(s) URL"));
  }
  const auto deadline = request.timeout ? std::optional(Clock::now() + *request.timeout) : std::nullopt;
  Url current = std::move(*first);
  HttpHeaders headers = request.headers;
  for (int redirects = 0;; ++redirects) {
    const std::string& url = current.href();
    if (deadline && Clock::now() >= *deadline) {
      return unexpected(make_error(HttpErrorKind::request, HttpFailure::timeout, url, "timed out"));
    }
    const std::optional<std::string> proxy = request.proxy.proxy_for(current.scheme(), current.hostname());
    auto response =
        transport.send(request, HttpHop{.url = current, .headers = headers, .proxy = proxy, .deadline = deadline});
    if (!response) return unexpected(std::move(response).error());

    const std::string* location = response->headers.find("Location");
    if (!is_redirect(response->status) || location == nullptr) {
      return HttpResponse(response->status, std::move(response->reason), std::move(response->headers), url,
                          std::move(response->body), request.max_body_bytes);
    }
    auto next = Url::parse(*location, &current);
    if (!next || !is_http_url(*next)) {
      return unexpected(
          make_error(HttpErrorKind::redirect, HttpFailure::bad_redirect, url, "unusable Location " + *location));
    }
    if (is_insecure_redirect(current.scheme(), next->scheme()) && !request.allow_insecure_redirects) {
      return unexpected(make_error(HttpErrorKind::redirect, HttpFailure::bad_redirect, url,
                                   "redirect from https to http refused: " + next->href()));
    }
    if (redirects >= request.max_redirects) {
      return unexpected(
          make_error(HttpErrorKind::redirect, HttpFailure::too_many_redirects, next->href(), "too many redirects"));
    }
    if (next->origin() != current.origin()) headers = without_credentials(headers);
    current = std::move(*next);
  }
}

}  // namespace quillbox::base
