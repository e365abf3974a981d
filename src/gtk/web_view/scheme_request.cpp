// SPDX-License-Identifier: MIT
#include "gtk/web_view/scheme_request.hpp"

#include <libsoup/soup.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace quillbox::host::detail {
namespace {

bool same_ascii_case(std::string_view a, std::string_view b) { return g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0 && a.size() == b.size(); }

bool method_has_no_body(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

result<std::vector<std::uint8_t>> read_stream(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    if (body.size() > max_web_request_body) return fail(std::string(body_too_large_text));
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
    if (n < 0) {
      std::string text = error ? error->message : "failed to read the request body";
      g_clear_error(&error);
      return fail(std::move(text));
    }
    if (n == 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

// Owns one reference to the request; the last owner drops it on the UI thread.
struct PendingRequest {
  PendingRequest(EventLoop* owner_loop, WebKitURISchemeRequest* held_request)
      : loop(owner_loop), request(held_request) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  EventLoop* loop;
  WebKitURISchemeRequest* request;
  std::atomic<bool> answered{false};

  ~PendingRequest() {
    if (loop->on_ui_thread()) {
      g_object_unref(request);
      return;
    }
    WebKitURISchemeRequest* held = request;
    // When the loop has ended the process is ending too; the reference is left to it.
    (void)loop->post([held] { g_object_unref(held); });
  }
};

}  // namespace

SchemeRequestReader::SchemeRequestReader(WebKitURISchemeRequest* request, std::string body_token)
    : m_request(request), m_token(std::move(body_token)) {}

result<base::SchemeRequest> SchemeRequestReader::read(
    const std::function<bool(const base::SchemeRequest& head)>& may_read_body) const {
  base::SchemeRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(m_request);
  out.method = method ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(m_request);
  out.url = uri ? uri : "";
  bool marked = false;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(m_request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (same_ascii_case(name, body_token_header)) {
        marked = marked || m_token == value;
        continue;
      }
      out.headers.add(name, value);
    }
  }
  if (method_has_no_body(out.method)) return out;
  // Who sent it is known from the head alone; a stranger's body is never touched.
  if (may_read_body && !may_read_body(out)) return out;
  if (announces_body_over_cap(out.headers)) return fail(std::string(body_too_large_text));
  if (!marked) return fail("request body rejected: send it as a string or an ArrayBuffer from the main document");
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(m_request)) {
    auto body = read_stream(stream);
    g_object_unref(stream);
    if (!body) return unexpected(std::move(body).error());
    out.body = std::move(*body);
  }
  return out;
}

void finish_scheme_request(WebKitURISchemeRequest* request, const base::SchemeResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // WebKit shows the page a content type only when it is also among the headers.
    if (same_ascii_case(name, "Content-Type")) webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

base::SchemeResponder make_responder(EventLoop& loop, WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingRequest>(&loop, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  return [pending](base::SchemeResponse response) {
    if (pending->answered.exchange(true)) return;
    if (pending->loop->on_ui_thread()) {
      finish_scheme_request(pending->request, response);
      return;
    }
    (void)pending->loop->post([pending, response = std::move(response)] { finish_scheme_request(pending->request, response); });
  };
}

}  // namespace quillbox::host::detail
