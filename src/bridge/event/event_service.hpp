// SPDX-License-Identifier: MIT
#pragma once
// The "event" service (listen, unlisten, emit, emit_to) and the host's own side of events.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "bridge/event/emit_target.hpp"
#include "bridge/event/page_listener_registry.hpp"
#include "bridge/service.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

inline constexpr std::string_view event_service_name = "event";
// The most listeners that one listen call may register ({"listeners": [...]}, the page's
// listeners of one task); the page scripts send at most this many in one.
inline constexpr std::size_t max_listen_batch = 256;
// Why a listen fails whose document was replaced before it could register; no page reads it.
inline constexpr std::string_view document_gone_text = "the document that asked to listen is gone";

// Runs a task off the UI thread.
using Spawner = std::function<void(std::function<void()>)>;
// The process's asynchronous task pool, created at its first use.
Spawner shared_pool_spawner();

class EventService final : public Service, public std::enable_shared_from_this<EventService> {
 public:
  using HostListener = std::function<void(std::string_view event, const nlohmann::json& payload)>;

  // Create with std::make_shared: tasks keep the service alive.
  // `port` reaches every web view by label (delivery goes to all of them).
  explicit EventService(std::shared_ptr<WebViewPort> port, Spawner spawn = shared_pool_spawner());

  std::string_view name() const override { return event_service_name; }
  // listen and unlisten are answered on the calling thread; emit and emit_to are validated and
  // answered by a task of the spawner. Thread: UI.
  bool handle(CommandInvocation& invocation) override;
  std::string page_script() const override;

  // The host's own emit operations. Fail with the host event-name text for a bad name.
  // Thread: any.
  result<void> emit(std::string_view event, const nlohmann::json& payload);
  result<void> emit_to(const EmitTarget& target, std::string_view event, const nlohmann::json& payload);

  // Host-side listeners receive events by the same filter as page listeners. Returns an id for
  // `unlisten_host`. `callback` runs on the emitting thread, outside every lock. Thread: any.
  result<std::uint32_t> listen_host(std::string_view event, EmitTarget target, HostListener callback);
  void unlisten_host(std::uint32_t id);

  PageListenerRegistry& registry() noexcept { return m_registry; }

 private:
  void run(CommandInvocation invocation);
  void listen(const CommandInvocation& invocation, const std::string& event);
  static bool is_listen_batch(const CommandInvocation& invocation);
  void listen_batch(const CommandInvocation& invocation);
  void deliver(std::string_view event, const nlohmann::json& payload, const std::optional<EmitTarget>& filter);

  std::shared_ptr<WebViewPort> m_port;
  Spawner m_spawn;
  PageListenerRegistry m_registry;

  struct HostEntry {
    std::uint32_t id;
    std::string event;
    EmitTarget target;
    std::shared_ptr<HostListener> callback;
  };
  std::mutex m_host_mutex;
  std::vector<HostEntry> m_host_listeners;
  std::atomic<std::uint32_t> m_next_host_id{0};
};

}  // namespace quillbox::bridge
