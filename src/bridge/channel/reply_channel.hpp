// SPDX-License-Identifier: MIT
#pragma once
// Host-to-page message streams addressed by a page callback id.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

inline constexpr std::string_view channel_fetch_command = "plugin:__BRIDGE_CHANNEL__|fetch";
// JSON texts up to this many bytes and raw bodies below `max_inline_raw_bytes` go straight into
// a script; larger ones are queued and fetched by the page.
inline constexpr std::size_t max_inline_json_bytes = 8191;
inline constexpr std::size_t max_inline_raw_bytes = 1023;

// Plain channels carry one value as it is; ordered ones wrap each message with its index and
// end with { end: true, index } once the last reference is dropped.
// Thread: any.
class ReplyChannel {
 public:
  enum class Kind { plain, ordered };

  ReplyChannel(Kind kind, std::uint32_t callback_id, WebViewRef webview, std::shared_ptr<ChannelDataQueue> queue);
  ~ReplyChannel();
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;

  // `json_text` must be serialised JSON. Fails when the script cannot be queued for evaluation.
  result<void> send_json(std::string_view json_text);
  // Takes the bytes: a caller that moves them in spares the copy a large body would cost.
  result<void> send_raw(Bytes bytes);

  Kind kind() const noexcept { return m_kind; }
  std::uint32_t id() const noexcept { return m_callback_id; }

 private:
  result<void> send(std::string_view inline_expression, ChannelBody queued, bool fits_inline);
  Kind m_kind;
  std::uint32_t m_callback_id;
  WebViewRef m_webview;
  std::shared_ptr<ChannelDataQueue> m_queue;
  std::atomic<std::uint32_t> m_index{0};
};

// "[1,2,3]": bytes as a JSON array of numbers.
std::string bytes_json_array(const Bytes& bytes);

}  // namespace quillbox::bridge
