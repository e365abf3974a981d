// SPDX-License-Identifier: MIT
#include "app/services/app_service.hpp"

#include <utility>

#include "app/services/command_reply.hpp"

namespace quillbox::app::services {

using bridge::argument;

// Answers page commands about the program and keeps the channels that pages register for named
// events. handle picks the command, lets the listener commands work on m_listeners, and sends
// value or error through one answer call. notify delivers a payload to an event's channels and
// drops those that no longer accept it. m_mutex guards the listener map, whereas m_info is only
// read by the code here.
AppService::AppService(AppInfo info) : m_info(std::move(info)) {}

bool AppService::handle(bridge::CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  JsonResult outcome = nullptr;
  if (command == "name") {
    outcome = m_info.name;
  } else if (command == "version") {
    outcome = m_info.version;
  } else if (command == "identifier") {
    outcome = m_info.identifier;
  } else if (command == "bundle_type") {
    // A program without an installer kind answers null, not an error.
    outcome = m_info.bundle_type ? nlohmann::json(*m_info.bundle_type) : nlohmann::json(nullptr);
  } else if (command == "quillbox_version") {
    outcome = m_info.shell_version;
  } else if (command == "supports_multiple_windows") {
    outcome = m_info.supports_multiple_windows;
  } else if (command == "register_listener") {
    outcome = register_listener(invocation);
  } else if (command == "remove_listener") {
    outcome = remove_listener(invocation);
  } else {
    // Returning before answer leaves the invocation unanswered, which tells the caller that the
    // command is not one of these.
    return false;
  }
  answer(invocation, outcome);
  return true;
}

JsonResult AppService::register_listener(const bridge::CommandInvocation& invocation) {
  auto event = argument<std::string>(invocation, "event");
  if (!event) return unexpected(event.error());
  auto handler = argument<bridge::Channel>(invocation, "handler");
  if (!handler) return unexpected(handler.error());
  std::lock_guard lock(m_mutex);
  // Registering the same id again for an event replaces its channel, so the listener count does
  // not grow.
  m_listeners[*event][handler->id()] = std::move(*handler);
  return nullptr;
}

JsonResult AppService::remove_listener(const bridge::CommandInvocation& invocation) {
  auto event = argument<std::string>(invocation, "event");
  if (!event) return unexpected(event.error());
  auto id = argument<std::uint32_t>(invocation, "channelId");
  if (!id) return unexpected(id.error());
  std::lock_guard lock(m_mutex);
  const auto found = m_listeners.find(*event);
  // An unknown event and an unknown id give the same error; erase returns 0 when the id is not
  // there.
  if (found == m_listeners.end() || found->second.erase(*id) == 0) {
    return fail("listener for event " + *event + " with channel id " + std::to_string(*id) + " not found");
  }
  // No event keeps an empty map, so finding an event means it has at least one listener.
  if (found->second.empty()) m_listeners.erase(found);
  return nullptr;
}

void AppService::notify(std::string_view event, const nlohmann::json& payload) {
  std::vector<std::pair<std::uint32_t, bridge::Channel>> receivers;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_listeners.find(event);
    if (found == m_listeners.end()) return;
    // Channels are copied so that sending happens without the lock; a slow send then does not
    // block registration or removal.
    receivers.assign(found->second.begin(), found->second.end());
  }
  std::vector<std::uint32_t> gone;
  for (const auto& [id, channel] : receivers) {
    if (!channel.send(payload)) gone.push_back(id);
  }
  if (gone.empty()) return;
  std::lock_guard lock(m_mutex);
  // The lookup is repeated because the lock was released and the event may have been erased
  // meanwhile, making the earlier iterator unusable.
  const auto found = m_listeners.find(event);
  if (found == m_listeners.end()) return;
  for (std::uint32_t id : gone) found->second.erase(id);
  if (found->second.empty()) m_listeners.erase(found);
}

std::size_t AppService::listener_count(std::string_view event) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_listeners.find(event);
  return found == m_listeners.end() ? 0 : found->second.size();
}

}  // namespace quillbox::app::services
