// SPDX-License-Identifier: MIT
#pragma once
// The fallback transport: JSON messages posted on the web view's message channel, answered by
// evaluating scripts in the page.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/http/http_headers.hpp"
#include "base/result.hpp"
#include "base/url/last_parsed_url.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/command/dispatch_fn.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

struct BridgeMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  nlohmann::json payload;
  base::HttpHeaders headers;
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// Parses the posted text; the failure text goes to the page's console. Thread: any.
result<BridgeMessage> parse_bridge_message(std::string_view text);

// Thread: UI (replies may be evaluated from any thread through the port).
class BridgeMessageHandler {
 public:
  BridgeMessageHandler(WebViewRef webview, DispatchFn dispatch, std::shared_ptr<ChannelDataQueue> queue);

  void operator()(std::string_view page_url, std::string_view text) const;

 private:
  WebViewRef m_webview;
  DispatchFn m_dispatch;
  std::shared_ptr<ChannelDataQueue> m_queue;
  // A page posts its messages from one address; shared by copies of the handler.
  std::shared_ptr<base::LastParsedUrl> m_sender = std::make_shared<base::LastParsedUrl>();
};

}  // namespace quillbox::bridge
