// SPDX-License-Identifier: MIT
#pragma once
// What a command handler receives, and how it reads arguments and scopes and answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "bridge/command/access_authority.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/command/command_request.hpp"
#include "bridge/command/command_responder.hpp"
#include "bridge/json_read.hpp"
#include "bridge/json_text.hpp"
#include "bridge/channel/reply_channel.hpp"
#include "bridge/command/resolved_grant.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// Copies share the responder, so an asynchronous handler may take a copy into its task.
// Thread: any; the first answer wins, later ones are discarded.
class CommandInvocation {
 public:
  struct Parts {
    WebViewRef webview;
    std::string command;  // the service's command name, or the full name of an own command
    std::string service;  // empty for own commands
    RequestBody payload;
    base::HttpHeaders headers;
    CommandResponder responder;
    std::optional<std::vector<CommandGrant>> grants;
    std::shared_ptr<const AccessAuthority> access;
    std::shared_ptr<ChannelDataQueue> channel_queue;
  };
  explicit CommandInvocation(Parts parts) : m(std::move(parts)) {}

  const WebViewRef& webview() const noexcept { return m.webview; }
  const std::string& command() const noexcept { return m.command; }
  const std::string& service() const noexcept { return m.service; }
  const RequestBody& payload() const noexcept { return m.payload; }
  const base::HttpHeaders& headers() const noexcept { return m.headers; }
  const std::optional<std::vector<CommandGrant>>& grants() const noexcept { return m.grants; }
  const std::shared_ptr<const AccessAuthority>& access() const noexcept { return m.access; }
  const std::shared_ptr<ChannelDataQueue>& channel_queue() const noexcept { return m.channel_queue; }
  const CommandResponder& responder() const noexcept { return m.responder; }

  bool respond(CommandResponse response) const { return m.responder.respond(std::move(response)); }
  // Writes `value` as JSON; text that is not valid UTF-8 turns the answer into a failure.
  bool resolve(const nlohmann::json& value) const;
  bool resolve_raw(Bytes bytes) const { return respond(CommandResponse::raw(std::move(bytes))); }
  bool reject(nlohmann::json value) const { return respond(CommandResponse::failure(std::move(value))); }

 private:
  Parts m;
};

// An ordered reply channel passed by the page as "__CHANNEL__:<id>".
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::shared_ptr<ReplyChannel> channel) : m_channel(std::move(channel)) {}
  std::uint32_t id() const noexcept { return m_channel ? m_channel->id() : 0; }
  result<void> send(const nlohmann::json& value) const { return m_channel->send_json(to_json_text(value)); }
  result<void> send_raw(Bytes bytes) const { return m_channel->send_raw(std::move(bytes)); }
  const std::shared_ptr<ReplyChannel>& get() const noexcept { return m_channel; }

 private:
  std::shared_ptr<ReplyChannel> m_channel;
};

namespace detail {

// The member `key` of the payload, or the cause text for its absence.
result<const nlohmann::json*> argument_value(const CommandInvocation& invocation, std::string_view key);
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause);
// Parses a channel string into the page callback id; fails with the channel texts.
result<std::uint32_t> parse_channel_id(const nlohmann::json& value);

}  // namespace detail

// Reads the payload member `key` as T. The failure is the complete invalid-args text that the
// handler sends back. std::optional<T> reads an absent member (or null) as nothing; Channel
// makes an ordered reply channel towards the calling web view.
// Thread: any.
template <class T>
result<T> argument(const CommandInvocation& invocation, std::string_view key) {
  auto found = detail::argument_value(invocation, key);
  if (!found) {
    if constexpr (IsOptional<T>::value) {
      // Only a missing member of a JSON payload is optional; bytes and empty keys still fail.
      if (key.empty() || std::holds_alternative<Bytes>(invocation.payload())) {
        return fail(detail::invalid_args_text(key, invocation.command(), found.error().text));
      }
      return T();
    } else {
      return fail(detail::invalid_args_text(key, invocation.command(), found.error().text));
    }
  }
  if constexpr (std::is_same_v<T, Channel>) {
    auto id = detail::parse_channel_id(**found);
    if (!id) return fail(detail::invalid_args_text(key, invocation.command(), id.error().text));
    return Channel(std::make_shared<ReplyChannel>(ReplyChannel::Kind::ordered, *id, invocation.webview(),
                                                  invocation.channel_queue()));
  } else {
    auto value = read_json<T>(**found);
    if (!value) return fail(detail::invalid_args_text(key, invocation.command(), value.error().text));
    return std::move(*value);
  }
}

// The scopes of the invocation's matched grants that carry a scope id, in grant order.
// Fails with "error deserializing scope: " + the reader's text. Thread: any.
template <class T>
result<ScopeLists<T>> grant_scope(const CommandInvocation& invocation) {
  ScopeLists<T> out;
  if (!invocation.grants() || !invocation.access()) return out;
  for (const CommandGrant& grant : *invocation.grants()) {
    if (!grant.scope_id) continue;
    auto lists = invocation.access()->template command_scope<T>(*grant.scope_id);
    if (!lists) return unexpected(lists.error());
    out.allow.insert(out.allow.end(), (*lists)->allow.begin(), (*lists)->allow.end());
    out.deny.insert(out.deny.end(), (*lists)->deny.begin(), (*lists)->deny.end());
  }
  return out;
}

// The global scope of the invocation's service ("__app-acl__" for own commands).
// Thread: any.
template <class T>
result<ScopeLists<T>> service_scope(const CommandInvocation& invocation) {
  if (!invocation.access()) return ScopeLists<T>{};
  const std::string_view service = invocation.service().empty() ? app_acl_key : std::string_view(invocation.service());
  auto lists = invocation.access()->template global_scope<T>(service);
  if (!lists) return unexpected(lists.error());
  return ScopeLists<T>(**lists);
}

}  // namespace quillbox::bridge
