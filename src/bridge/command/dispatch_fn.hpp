// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "bridge/command/command_request.hpp"
#include "bridge/command/command_responder.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// Where a transport hands a parsed request: normally `Dispatcher::dispatch_command`.
using DispatchFn = std::function<void(const WebViewRef&, CommandRequest, CommandResponder)>;

}  // namespace quillbox::bridge
