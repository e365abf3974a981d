// SPDX-License-Identifier: MIT
#include "bridge/channel/reply_channel.hpp"

#include <utility>

#include "bridge/scripts/callback_script.hpp"
#include "bridge/scripts/script_template.hpp"
#include "embedded/channel_fetch_js.hpp"

namespace quillbox::bridge {

// Each message becomes one script evaluated in the web view. send_json and send_raw choose by size
// whether the content travels inside that script or goes to the queue, and send builds the script
// for either case. Ordered channels draw their numbers from one atomic counter, and the destructor
// closes the stream with its final value.
std::string bytes_json_array(const Bytes& bytes) {
  std::string out;
  // Four characters per byte cover three digits and a comma, plus two brackets: {255, 255}
  // reserves 10 and writes the 9 of "[255,255]".
  out.reserve(bytes.size() * 4 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out.push_back(',');
    out += std::to_string(bytes[i]);
  }
  out.push_back(']');
  return out;
}

ReplyChannel::ReplyChannel(Kind kind, std::uint32_t callback_id, WebViewRef webview,
                           std::shared_ptr<ChannelDataQueue> queue)
    : m_kind(kind), m_callback_id(callback_id), m_webview(std::move(webview)), m_queue(std::move(queue)) {
  // send dereferences m_queue without a check, so it must never stay null.
  if (!m_queue) m_queue = std::make_shared<ChannelDataQueue>();
}

ReplyChannel::~ReplyChannel() {
  if (m_kind != Kind::ordered) return;
  // The counter already holds the next free index: after messages 0, 1 and 2 the end carries 3.
  const std::string end = "{ end: true, index: " + std::to_string(m_index.load()) + " }";
  // A page that is gone cannot be told; nothing else to do.
  (void)m_webview.eval(callback_script(m_callback_id, end));
}

result<void> ReplyChannel::send_json(std::string_view json_text) {
  const bool fits = json_text.size() <= max_inline_json_bytes;
  return send(fits ? literal_expression(json_text) : std::string(),
              ChannelBody{fits ? std::string() : std::string(json_text)}, fits);
}

result<void> ReplyChannel::send_raw(Bytes bytes) {
  const bool fits = bytes.size() <= max_inline_raw_bytes;
  // Must be built before the next line moves the bytes away. The limit is inclusive: 1023 bytes go
  // inline, 1024 are queued.
  const std::string expression = fits ? "new Uint8Array(" + bytes_json_array(bytes) + ").buffer" : std::string();
  return send(expression, ChannelBody{fits ? Bytes() : std::move(bytes)}, fits);
}

result<void> ReplyChannel::send(std::string_view inline_expression, ChannelBody queued, bool fits_inline) {
  const bool ordered = m_kind == Kind::ordered;
  // The number is taken before evaluation, so a failed send uses it up too.
  const std::uint32_t index = ordered ? m_index.fetch_add(1) : 0;
  if (fits_inline) {
    if (!ordered) return m_webview.eval(callback_script(m_callback_id, inline_expression));
    const std::string message =
        "{ message: " + std::string(inline_expression) + ", index: " + std::to_string(index) + " }";
    return m_webview.eval(callback_script(m_callback_id, message));
  }
  // Queued before the script is evaluated, because the script carries the id under which the body
  // is fetched.
  const std::uint32_t data_id = m_queue->push(std::move(queued));
  const std::string index_text = ordered ? std::to_string(index) : std::string("null");
  const std::string data_id_text = js_string(std::to_string(data_id));
  const std::string command = js_string(channel_fetch_command);
  const std::string callback = std::to_string(m_callback_id);
  return m_webview.eval(render_template(
      embedded::channel_fetch_js,
      {{"index", index_text}, {"fetch_command", command}, {"data_id", data_id_text}, {"callback_id", callback}}));
}

}  // namespace quillbox::bridge
