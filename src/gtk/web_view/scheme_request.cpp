// SPDX-License-Identifier: MIT
#include "gtk/web_view/scheme_request.hpp"

#include <libsoup/soup.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "gtk/glib_owned.hpp"
#include "gtk/web_view/reply_body_stream.hpp"

namespace quillbox::host::detail {
namespace {

bool same_ascii_case(std::string_view a, std::string_view b) {
  return g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0 && a.size() == b.size();
}

// The match is exact and by method alone: a DELETE without a body still goes through the body
// rules in read.
bool method_has_no_body(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

result<std::vector<std::uint8_t>> read_stream(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    // Tested before each read, so a body of exactly the cap passes and a longer one is given up at
    // most one 64 KiB chunk past it. This also covers bodies whose headers announce no length.
    if (body.size() > max_web_request_body) return fail(std::string(body_too_large_text));
    glib::error error;
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, glib::out(error));
    if (n < 0) return fail(error ? error->message : "failed to read the request body");
    if (n == 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

// Owns one reference to the request; the last owner drops it on the UI thread.
struct PendingRequest {
  PendingRequest(EventLoop* owner_loop, glib::object<WebKitURISchemeRequest> held_request)
      : loop(owner_loop), request(std::move(held_request)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  EventLoop* loop;
  glib::object<WebKitURISchemeRequest> request;
  // Shared by all copies of one responder, so the request is finished once however many copies are
  // called.
  std::atomic<bool> answered{false};

  // A request nobody answered is still finished: until then the engine keeps it and its body
  // for the life of the page. The page sees a failed load, which is no reply of ours.
  ~PendingRequest() {
    const bool refused = !answered.load();
    if (loop->on_ui_thread()) {
      if (refused) finish_unanswered(request.get());
      return;  // the member drops it here
    }
    // When the loop has ended the process is ending too; the reference is left to it.
    (void)loop->post([held = request.release(), refused] {
      if (refused) finish_unanswered(held);
      g_object_unref(held);
    });
  }

  static void finish_unanswered(WebKitURISchemeRequest* unanswered) {
    const glib::error error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "no reply"));
    webkit_uri_scheme_request_finish_error(unanswered, error.get());
  }
};

}  // namespace

result<base::SchemeRequest> read_scheme_request(
    WebKitURISchemeRequest* request, std::string_view body_token,
    const std::function<bool(const base::SchemeRequest& head)>& may_read_body) {
  base::SchemeRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  out.url = uri ? uri : "";
  bool marked = false;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (same_ascii_case(name, body_token_header)) {
        marked = marked || body_token == value;
        continue;
      }
      out.headers.add(name, value);
    }
  }
  if (method_has_no_body(out.method)) return out;
  // Who sent it is known from the head alone; a stranger's body is never touched.
  if (may_read_body && !may_read_body(out)) return out;
  if (announces_body_over_cap(out.headers)) return fail(std::string(body_too_large_text));
  // Even a sender the head admits may be page code that read the key, in a worker or another
  // frame: only the guard's mark says that the body is no Blob, which the engine would crash on
  // opening.
  if (!marked) return fail(std::string(body_unmarked_text));
  if (const glib::object<GInputStream> stream{webkit_uri_scheme_request_get_http_body(request)}) {
    auto body = read_stream(stream.get());
    if (!body) return unexpected(std::move(body).error());
    out.body = std::move(*body);
  }
  return out;
}

void finish_scheme_request(WebKitURISchemeRequest* request, base::SchemeResponse response) {
  // Taken before the body is moved into the stream; afterwards the vector no longer tells the
  // size.
  const auto body_size = static_cast<gint64>(response.body.size());
  const glib::object<GInputStream> stream(reply_body_stream_new(std::move(response.body)));
  const glib::object<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), body_size));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The handler's headers go in before the length is set below, so that the real body size
  // replaces a Content-Length among them.
  for (const auto& [name, value] : response.headers) {
    // WebKit shows the page a content type only when it is also among the headers.
    if (same_ascii_case(name, "Content-Type")) webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The engine shows the page no length of its own; the page scripts size large bodies by it.
  soup_message_headers_set_content_length(headers, body_size);
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

base::SchemeResponder make_responder(EventLoop& loop, WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingRequest>(&loop, glib::new_ref(request));
  return [pending](base::SchemeResponse response) {
    // The exchange is atomic: of two threads answering at once, one sees false and goes on, and
    // the other's response is dropped.
    if (pending->answered.exchange(true)) return;
    if (pending->loop->on_ui_thread()) {
      finish_scheme_request(pending->request.get(), std::move(response));
      return;
    }
    (void)pending->loop->post([pending, response = std::move(response)]() mutable {
      finish_scheme_request(pending->request.get(), std::move(response));
    });
  };
}

}  // namespace quillbox::host::detail
