// SPDX-License-Identifier: MIT
#pragma once
// A request sink made of a function, for a transport exercised without the dispatcher (tests
// and benchmarks that look at the parsed request or answer it themselves).

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "bridge/command/request_sink.hpp"

namespace quillbox::bridge {

using DispatchFn = std::function<void(const WebViewRef&, CommandRequest, CommandResponder)>;

// Trusts every sender. Thread: as the function.
class FunctionSink final : public RequestSink {
 public:
  explicit FunctionSink(DispatchFn dispatch) : m_dispatch(std::move(dispatch)) {}

  void dispatch_command(const WebViewRef& webview, CommandRequest request, CommandResponder responder) const override {
    m_dispatch(webview, std::move(request), std::move(responder));
  }
  bool trusts_sender(std::string_view, std::string_view) const override { return true; }

 private:
  DispatchFn m_dispatch;
};

inline std::shared_ptr<const RequestSink> function_sink(DispatchFn dispatch) {
  return std::make_shared<const FunctionSink>(std::move(dispatch));
}

}  // namespace quillbox::bridge
