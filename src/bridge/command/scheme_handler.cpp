// SPDX-License-Identifier: MIT
#include "bridge/command/scheme_handler.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "base/url/percent_encoding.hpp"
#include "base/utf8.hpp"
#include "bridge/detail/http_text.hpp"
#include "bridge/json_read.hpp"
#include "bridge/page_json.hpp"
#include "bridge/json_text.hpp"

namespace quillbox::bridge {
namespace {

// Turns a POST on the bridge scheme into a CommandRequest and a CommandResponse into the HTTP
// reply. BridgeSchemeHandler::operator() first answers OPTIONS, other methods and a vanished web
// view by itself, then calls parse_scheme_request, which takes the command from the path, the
// sender and callback ids from headers and the arguments from the body. A parse failure is
// answered with status 500 and its text; a parsed request is dispatched with a responder that
// passes the reply through scheme_reply. Every response leaves through send_with_cors, so the
// page's script can read failures too.
constexpr std::string_view callback_header = "Bridge-Callback";
constexpr std::string_view error_header = "Bridge-Error";

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

base::SchemeResponse text_response(int status, std::string_view body) {
  base::SchemeResponse response;
  response.status = status;
  response.headers.add("Content-Type", "text/plain");
  response.body = to_bytes(body);
  return response;
}

result<std::uint32_t> read_callback_header(const base::HttpHeaders& headers, std::string_view name,
                                           std::string_view what) {
  // Holds the text that the returned view may point to, so it must outlive value; the id itself is
  // returned as a plain number.
  std::string joined;
  const auto value = headers.combined(name, joined);
  if (!value) return fail("missing " + std::string(name) + " header");
  if (!detail::is_visible_ascii(*value)) return fail("Bridge " + std::string(what) + " header value must be a string");
  // "7" gives 7, while "7a", an empty value and "4294967296" (one above the 32-bit maximum) are
  // refused.
  const auto id = detail::parse_u32_decimal(*value);
  if (!id) return fail("Bridge " + std::string(what) + " header value must be a numeric string");
  return *id;
}

// The page's origin differs from the bridge scheme's, so without the first header the browser
// would keep the response from the script, and without the second it would hide Bridge-Response,
// which tells success from failure.
void send_with_cors(const base::SchemeResponder& responder, base::SchemeResponse response) {
  response.headers.set("Access-Control-Allow-Origin", "*");
  response.headers.set("Access-Control-Expose-Headers", "Bridge-Response");
  responder(std::move(response));
}

}  // namespace

result<CommandRequest> parse_scheme_request(base::SchemeRequest request, base::LastParsedUrl* last_origin) {
  CommandRequest parsed;
  // The page percent-encodes the command name; ":" and "|" must come back exactly.
  const std::string_view path = detail::url_path(request.url);
  // substr(1) drops the leading slash and cannot throw, because url_path returns at least "/".
  // "/plugin%3Awindow%7Ctitle" becomes "plugin:window|title". Sanitizing comes after decoding,
  // since an escape such as %FF turns into an invalid UTF-8 byte only then.
  parsed.command = base::utf8_sanitize(base::percent_decode(path.substr(1)));

  // Each value read below stays a view into the request's headers or into its own `joined`.
  std::string joined_type;
  std::string joined_key;
  std::string joined_origin;
  // Declared outside the branch below because essence becomes a view into the string that media
  // owns.
  std::optional<detail::MediaType> media;
  std::string_view essence = "application/octet-stream";
  const auto content_type = request.headers.combined("Content-Type", joined_type);
  // A Content-Type that is absent or has characters outside visible ASCII falls back to
  // octet-stream; one that is readable but malformed, such as "json" without a slash, is refused.
  if (content_type && detail::is_visible_ascii(*content_type)) {
    media = detail::parse_media_type(*content_type);
    if (!media) return fail("unknown content type");
    essence = media->essence;
  }

  const auto key = request.headers.combined(invoke_key_header, joined_key);
  if (!key) return fail("missing " + std::string(invoke_key_header) + " header");
  if (!detail::is_visible_ascii(*key)) return fail("Bridge invoke key header value must be a string");
  parsed.invoke_key = std::string(*key);

  const auto origin = request.headers.combined("Origin", joined_origin);
  if (!origin) return fail("missing Origin header");
  if (!detail::is_visible_ascii(*origin)) return fail("Origin header value must be a string");
  if (last_origin) {
    parsed.origin = last_origin->parse(*origin);
  } else if (auto url = base::Url::parse(*origin)) {
    parsed.origin = std::move(*url);
  }
  // An opaque origin, which browsers send as the text "null", is no absolute URL and ends here.
  if (!parsed.origin) return fail("Origin header is not a valid URL");

  auto callback = read_callback_header(request.headers, callback_header, "callback");
  if (!callback) return unexpected(callback.error());
  parsed.callback = *callback;
  auto error = read_callback_header(request.headers, error_header, "error");
  if (!error) return unexpected(error.error());
  parsed.error = *error;

  // An exact comparison is enough: parse_media_type lowercases the essence and leaves out
  // parameters, so "Application/JSON; charset=utf-8" counts as application/json.
  if (essence == "application/octet-stream") {
    parsed.body = std::move(request.body);
  } else if (essence == "application/json") {
    // No body counts as a command without arguments and becomes {}, where the JSON parser would
    // report an error for empty text.
    if (request.body.empty()) {
      parsed.body = nlohmann::json::object();
    } else {
      const std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
      auto value = parse_page_json(text);
      if (!value) return unexpected(std::move(value).error());
      parsed.body = std::move(value->value);
    }
  } else {
    return fail("content type " + std::string(content_type ? *content_type : essence) + " is not implemented");
  }

  // Has to stay last: content_type, key and origin may be views into these headers, and the
  // messages above still read them.
  parsed.headers = std::move(request.headers);
  return parsed;
}

base::SchemeResponse scheme_reply(CommandResponse response) {
  base::SchemeResponse reply;
  // A failed command also gets status 200; the page tells it apart by Bridge-Response. Other
  // statuses are left to requests that never reached a command.
  reply.status = 200;
  reply.headers.reserve(4);  // with the two CORS headers
  switch (response.kind()) {
    case CommandResponse::Kind::json:
      reply.headers.add("Bridge-Response", "ok");
      reply.headers.add("Content-Type", "application/json");
      reply.body = to_bytes(response.json());
      break;
    case CommandResponse::Kind::raw:
      reply.headers.add("Bridge-Response", "ok");
      reply.headers.add("Content-Type", "application/octet-stream");
      // A raw body can be large: it moves on, and the host keeps one copy of it at most.
      reply.body = std::move(response).take_bytes();
      break;
    case CommandResponse::Kind::failure:
      reply.headers.add("Bridge-Response", "error");
      reply.headers.add("Content-Type", "application/json");
      reply.body = to_bytes(to_json_text(response.failure_value()));
      break;
  }
  return reply;
}

BridgeSchemeHandler::BridgeSchemeHandler(WebViewRef webview, DispatchFn dispatch)
    : m_webview(std::move(webview)), m_dispatch(std::move(dispatch)) {}

void BridgeSchemeHandler::operator()(base::SchemeRequest request, base::SchemeResponder responder) const {
  // A preflight carries neither the invoke key nor the callback ids, so it must be answered before
  // parsing, which would refuse it.
  if (request.method == "OPTIONS") {
    base::SchemeResponse response;
    response.headers.add("Access-Control-Allow-Headers", "*");
    send_with_cors(responder, std::move(response));
    return;
  }
  if (request.method != "POST") {
    send_with_cors(responder, text_response(405, "only POST and OPTIONS are allowed"));
    return;
  }
  if (!m_webview.exists()) {
    send_with_cors(responder, text_response(500, "failed to acquire webview reference"));
    return;
  }
  auto parsed = parse_scheme_request(std::move(request), m_origin.get());
  if (!parsed) {
    send_with_cors(responder, text_response(500, parsed.error().text));
    return;
  }
  // The responder is moved only here, since each early return above still needs it. The lambda
  // then owns it, so the reply can come after this call has ended.
  CommandResponder command_responder([responder = std::move(responder)](CommandResponse response) {
    send_with_cors(responder, scheme_reply(std::move(response)));
  });
  // The request arrives in the turn that its document sent it: what the command sends into the
  // page later (events, channel messages) belongs to that document.
  m_dispatch(m_webview.for_current_document(), std::move(*parsed), std::move(command_responder));
}

}  // namespace quillbox::bridge
