// SPDX-License-Identifier: MIT
#pragma once
// The fallback transport: JSON messages posted on the web view's message channel, answered by
// evaluating scripts in the page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/http/http_headers.hpp"
#include "base/result.hpp"
#include "base/url/last_parsed_url.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/command/command_request.hpp"
#include "bridge/command/request_sink.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// The longest message text the host reads, as the scheme caps a request body: a longer one is
// refused before any of it is parsed.
inline constexpr std::size_t max_message_bytes = std::size_t{64} << 20;
inline constexpr std::string_view message_too_large_text = "message too large";

struct BridgeMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // JSON, or bytes when the page sent an array of integers from 0 to 255 (what a typed array or
  // an ArrayBuffer becomes on this channel), as the scheme transport carries such payloads.
  RequestBody payload = nlohmann::json();
  base::HttpHeaders headers;
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// Parses the posted text (at most max_message_bytes, a JSON value that parse_page_json accepts);
// the failure text goes to the page's console. Thread: any.
result<BridgeMessage> parse_bridge_message(std::string_view text);

// Bound to one web view; hands what it parsed to the sink (the dispatcher).
// Thread: UI (replies may be evaluated from any thread through the port).
class BridgeMessageHandler {
 public:
  BridgeMessageHandler(WebViewRef webview, std::shared_ptr<const RequestSink> sink,
                       std::shared_ptr<ChannelDataQueue> queue);

  void operator()(std::string_view page_url, std::string_view text) const;

 private:
  WebViewRef m_webview;
  std::shared_ptr<const RequestSink> m_sink;
  std::shared_ptr<ChannelDataQueue> m_queue;
  // A page posts its messages from one address; shared by copies of the handler.
  std::shared_ptr<base::LastParsedUrl> m_sender = std::make_shared<base::LastParsedUrl>();
};

}  // namespace quillbox::bridge
