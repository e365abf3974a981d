// SPDX-License-Identifier: MIT
#pragma once
// The primary transport: POST requests on the bridge scheme.

#include <functional>
#include <memory>
#include <string>

#include "base/http/scheme_message.hpp"
#include "base/result.hpp"
#include "base/url/last_parsed_url.hpp"
#include "bridge/command/command_request.hpp"
#include "bridge/command/request_sink.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// The request header that carries the page's invoke key.
inline constexpr std::string_view invoke_key_header = "Bridge-Invoke-Key";

// Parses a POST into a request; of the URL only its path is read, and a header sent more than
// once counts with its values combined. The failure text is the one the page receives. Given
// `last_origin`, the Origin header is parsed through it. Thread: any.
result<CommandRequest> parse_scheme_request(base::SchemeRequest request, base::LastParsedUrl* last_origin = nullptr);

// The HTTP form of a command reply: status 200, "Bridge-Response" ok/error (without the two
// cross-origin headers, which the handler adds to every response).
base::SchemeResponse scheme_reply(CommandResponse response);

// Bound to one web view; hands what it parsed to the sink (the dispatcher). Answers every request
// exactly once through its responder, except a request that the dispatcher leaves unanswered (an
// invoke-key mismatch), whose responder is dropped. Thread: UI (replies may arrive on any thread).
class BridgeSchemeHandler {
 public:
  BridgeSchemeHandler(WebViewRef webview, std::shared_ptr<const RequestSink> sink);

  void operator()(base::SchemeRequest request, base::SchemeResponder responder) const;

 private:
  WebViewRef m_webview;
  std::shared_ptr<const RequestSink> m_sink;
  // A page sends its calls from one origin; shared by copies of the handler.
  std::shared_ptr<base::LastParsedUrl> m_origin = std::make_shared<base::LastParsedUrl>();
};

// The scheme's body gate: whether the sink trusts the sender that the request's head names (its
// Origin and invoke-key headers; an absent header counts as empty). Thread: UI.
class BridgeSchemeGate {
 public:
  explicit BridgeSchemeGate(std::shared_ptr<const RequestSink> sink);

  bool operator()(const base::SchemeRequest& head) const;

 private:
  std::shared_ptr<const RequestSink> m_sink;
};

}  // namespace quillbox::bridge
