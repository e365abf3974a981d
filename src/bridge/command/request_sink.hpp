// SPDX-License-Identifier: MIT
#pragma once
// Where a transport hands the requests it parsed.

#include <string_view>

#include "bridge/command/command_request.hpp"
#include "bridge/command/command_responder.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// The program's one sink is its Dispatcher, which the transports call directly; a test that
// looks at what a transport parsed puts its own sink in its place.
class RequestSink {
 public:
  virtual ~RequestSink() = default;

  // Refuses, answers, or hands the request to whoever will answer it. Thread: UI.
  virtual void dispatch_command(const WebViewRef& webview, CommandRequest request,
                                CommandResponder responder) const = 0;

  // Whether a request that names this origin and invoke key may have its body read. Thread: any.
  virtual bool trusts_sender(std::string_view origin, std::string_view invoke_key) const = 0;
};

}  // namespace quillbox::bridge
