// SPDX-License-Identifier: MIT
#pragma once
// The primary transport: POST requests on the bridge scheme.

#include <functional>
#include <string>

#include "base/result.hpp"
#include "bridge/command/command_request.hpp"
#include "bridge/command/dispatch_fn.hpp"
#include "bridge/command/header_map.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// The request header that carries the page's invoke key.
inline constexpr std::string_view invoke_key_header = "Bridge-Invoke-Key";

struct SchemeRequest {
  std::string method;
  std::string url;  // the full request URL; only its path is read
  HeaderMap headers;
  Bytes body;
};

struct SchemeResponse {
  int status = 200;
  HeaderMap headers;
  Bytes body;
};

// Receives the one HTTP response of a request. May be called from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Parses a POST into a request; the failure text is the one the page receives.
// Thread: any.
result<CommandRequest> parse_scheme_request(const SchemeRequest& request);

// The HTTP form of a command reply: status 200, "Bridge-Response" ok/error (without the two
// cross-origin headers, which the handler adds to every response).
SchemeResponse scheme_reply(const CommandResponse& response);

// Bound to one web view. Answers every request exactly once through its responder, except a
// request that the dispatcher leaves unanswered (an invoke-key mismatch), whose responder is
// dropped. Thread: UI (replies may arrive on any thread).
class BridgeSchemeHandler {
 public:
  BridgeSchemeHandler(WebViewRef webview, DispatchFn dispatch);

  void operator()(SchemeRequest request, SchemeResponder responder) const;

 private:
  WebViewRef m_webview;
  DispatchFn m_dispatch;
};

}  // namespace quillbox::bridge
