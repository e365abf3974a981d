// SPDX-License-Identifier: MIT
#include "bridge/command/message_handler.hpp"

#include <type_traits>
#include <utility>

#include "bridge/scripts/callback_script.hpp"
#include "bridge/json_read.hpp"
#include "bridge/page_json.hpp"
#include "bridge/channel/reply_channel.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;

// Turns JSON text posted by the page into a CommandRequest for the sink, and turns the reply into
// a script run in that page or a send on a ReplyChannel. operator() calls parse_bridge_message,
// which reads the fields through required_member and read_options and stops at the first failure;
// a message that fails is reported on the page's console and goes no further. After a good parse
// the sink gets the request together with a responder, and calling that responder runs deliver.
// The responder holds its own copies of the web view, the queue and the callback ids, so it can be
// called after operator() has returned.
template <class T>
result<T> required_member(json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end()) return fail("missing field `" + std::string(name) + "`");
  if constexpr (std::is_same_v<T, std::string>) {
    // The message is read once: its strings move out of it rather than being copied.
    if (it->is_string()) return std::move(it->get_ref<std::string&>());
  }
  // For std::string this is reached only when the member is not a string, so read_json supplies
  // the wording of the type error; other types are read here in every case.
  auto value = read_json<T>(*it);
  if (!value) return fail(value.error().text + " for field `" + std::string(name) + "`");
  return value;
}

result<void> read_options(const json& message, BridgeMessage& out) {
  const auto it = message.find("options");
  // Absent and null options both leave the defaults in out: no headers, and
  // custom_protocol_ipc_blocked false. An absent or null member below is treated the same way.
  if (it == message.end() || it->is_null()) return {};
  if (!it->is_object()) return fail(invalid_type_text(*it, "struct options") + " for field `options`");
  if (const auto headers = it->find("headers"); headers != it->end() && !headers->is_null()) {
    if (!headers->is_object()) return fail(invalid_type_text(*headers, "a map") + " for field `headers`");
    for (const auto& [name, value] : headers->items()) {
      // One value that is not a string fails the whole message, even when earlier headers are
      // already in out; parse_bridge_message then drops out with the failure.
      if (!value.is_string()) return fail(invalid_type_text(value, "a string") + " for header `" + name + "`");
      out.headers.set(name, value.get<std::string>());
    }
  }
  if (const auto blocked = it->find("customProtocolIpcBlocked"); blocked != it->end() && !blocked->is_null()) {
    if (!blocked->is_boolean()) {
      return fail(invalid_type_text(*blocked, "a boolean") + " for field `customProtocolIpcBlocked`");
    }
    out.custom_protocol_ipc_blocked = blocked->get<bool>();
  }
  return {};
}

// The page's callback ids of one message.
struct ReplyTo {
  std::uint32_t callback;
  std::uint32_t error;
};

// Evaluates the reply in the page.
void deliver(const WebViewRef& webview, const std::shared_ptr<ChannelDataQueue>& queue, ReplyTo message,
             bool channel_allowed, const CommandResponse& response) {
  std::string script;
  switch (response.kind()) {
    case CommandResponse::Kind::failure:
      script = callback_script(message.error, value_expression(response.failure_value()));
      break;
    case CommandResponse::Kind::raw:
      // Without the channel the bytes are written out as a JSON array of numbers inside the
      // script, so the bytes 1 and 255 reach the page as the array [1,255].
      if (channel_allowed) {
        ReplyChannel channel(ReplyChannel::Kind::plain, message.callback, webview, queue);
        (void)channel.send_raw(response.bytes());
        return;
      }
      script =
          callback_script(message.callback, value_expression(std::string_view(bytes_json_array(response.bytes()))));
      break;
    case CommandResponse::Kind::json: {
      const std::string& text = response.json();
      // Only text that starts like an object or an array takes the channel: {"a":1} is sent on it,
      // while 12, true or a quoted string is evaluated as a script. The empty() test must come
      // first, since front() on an empty string is undefined.
      if (channel_allowed && !text.empty() && (text.front() == '{' || text.front() == '[')) {
        ReplyChannel channel(ReplyChannel::Kind::plain, message.callback, webview, queue);
        (void)channel.send_json(text);
        return;
      }
      script = callback_script(message.callback, value_expression(std::string_view(text)));
      break;
    }
  }
  // A failed evaluation of a reply is not retried.
  (void)webview.eval(std::move(script));
}

}  // namespace

result<BridgeMessage> parse_bridge_message(std::string_view text) {
  // A text of exactly 67108864 bytes (64 << 20) still passes; one byte more is refused.
  if (text.size() > max_message_bytes) return fail(std::string(message_too_large_text));
  // A byte payload arrives as an array of numbers; it is read into bytes as it is parsed.
  auto parsed = parse_page_json(text, {.bytes_member = "payload"});
  if (!parsed) return unexpected(std::move(parsed).error());
  json& message = parsed->value;
  if (!message.is_object()) return fail(invalid_type_text(message, "struct message"));
  BridgeMessage out;
  auto cmd = required_member<std::string>(message, "cmd");
  if (!cmd) return unexpected(cmd.error());
  out.cmd = std::move(*cmd);
  auto callback = required_member<std::uint32_t>(message, "callback");
  if (!callback) return unexpected(callback.error());
  out.callback = *callback;
  auto error = required_member<std::uint32_t>(message, "error");
  if (!error) return unexpected(error.error());
  out.error = *error;
  // Bytes that the parser collected win over the tree. With neither bytes nor a payload member,
  // the payload stays the JSON null that BridgeMessage starts with, so a missing payload is no
  // error.
  if (parsed->bytes) {
    out.payload = std::move(*parsed->bytes);
  } else if (const auto payload = message.find("payload"); payload != message.end()) {
    out.payload = std::move(*payload);
  }
  if (auto options = read_options(message, out); !options) return unexpected(options.error());
  auto key = required_member<std::string>(message, "__BRIDGE_INVOKE_KEY__");
  if (!key) return unexpected(key.error());
  out.invoke_key = std::move(*key);
  return out;
}

BridgeMessageHandler::BridgeMessageHandler(WebViewRef webview, std::shared_ptr<const RequestSink> sink,
                                           std::shared_ptr<ChannelDataQueue> queue)
    : m_webview(std::move(webview)), m_sink(std::move(sink)), m_queue(std::move(queue)) {}

void BridgeMessageHandler::operator()(std::string_view page_url, std::string_view text) const {
  if (!m_webview.exists()) return;
  // The web view hands a message over in the turn that it arrived, while its sender is the
  // document shown: the reply and all that the command sends later belong to that document.
  const WebViewRef webview = m_webview.for_current_document();
  auto parsed = parse_bridge_message(text);
  if (!parsed) {
    // Dumping the text as a JSON string adds the quotes and escapes that make it a script literal,
    // so a quote or newline taken from the message cannot end the literal early. With the replace
    // handler, invalid UTF-8 becomes U+FFFD; the default handler would throw here.
    const std::string reason = json(parsed.error().text).dump(-1, ' ', false, json::error_handler_t::replace);
    (void)webview.eval("console.error(" + reason + ")");
    return;
  }
  BridgeMessage& message = *parsed;
  const ReplyTo reply_to{message.callback, message.error};
  // Must be worked out before message.cmd is moved into the request below. When false, deliver
  // answers by script alone and leaves the queue untouched.
  const bool channel_allowed = message.cmd != channel_fetch_command && !message.custom_protocol_ipc_blocked;

  CommandRequest request;
  request.command = std::move(message.cmd);
  request.callback = message.callback;
  request.error = message.error;
  request.origin = m_sender->parse(page_url);
  request.body = std::move(message.payload);
  request.headers = std::move(message.headers);
  request.invoke_key = std::move(message.invoke_key);

  CommandResponder responder([webview, queue = m_queue, reply_to, channel_allowed](CommandResponse response) {
    deliver(webview, queue, reply_to, channel_allowed, response);
  });
  m_sink->dispatch_command(webview, std::move(request), std::move(responder));
}

}  // namespace quillbox::bridge
