// SPDX-License-Identifier: MIT
#include "bridge/event/event_service.hpp"

#include <utility>

#include "base/task_pool.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/event/event_name.hpp"
#include "bridge/scripts/script_bundle.hpp"
#include "bridge/scripts/script_template.hpp"
#include "embedded/listen_js.hpp"

namespace quillbox::bridge {
namespace {

result<std::string> event_argument(const CommandInvocation& invocation) {
  auto event = argument<std::string>(invocation, "event");
  if (!event) return event;
  if (!is_valid_event_name(*event))
    return fail(detail::invalid_args_text("event", invocation.command(), event_name_cause));
  return event;
}

// With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
// throw in the middle of an emit.
std::string payload_text(const nlohmann::json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The pool is looked up when a task is spawned, not when the spawner is made.
Spawner shared_pool_spawner() {
  return [](std::function<void()> task) { base::shared_task_pool().spawn(std::move(task)); };
}

EventService::EventService(std::shared_ptr<WebViewPort> port, Spawner spawn)
    : m_port(std::move(port)), m_spawn(std::move(spawn)) {}

bool EventService::handle(CommandInvocation& invocation) {
  const std::string& command = invocation.command();
  if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") return false;
  // A listener is a record in the page and one in the registry, a few microseconds of work: a
  // page that registers many in a row would otherwise wait for a task of the pool and a post
  // back for each. Emitting reaches every web view and the host's own listeners, and stays off
  // the UI thread.
  if (command == "listen" || command == "unlisten") {
    run(invocation);
    return true;
  }
  m_spawn([self = shared_from_this(), invocation]() { self->run(invocation); });
  return true;
}

void EventService::run(CommandInvocation invocation) {
  const std::string& command = invocation.command();
  if (command == "listen" && is_listen_batch(invocation)) {
    listen_batch(invocation);
    return;
  }
  auto event = event_argument(invocation);
  if (!event) {
    invocation.reject(event.error().text);
    return;
  }

  if (command == "listen") {
    listen(invocation, *event);
    return;
  }

  if (command == "unlisten") {
    auto id = argument<std::uint32_t>(invocation, "eventId");
    if (!id) {
      invocation.reject(id.error().text);
      return;
    }
    m_registry.remove(*event, *id);
    invocation.resolve(nullptr);
    return;
  }

  auto payload = argument<std::optional<nlohmann::json>>(invocation, "payload");
  if (!payload) {
    invocation.reject(payload.error().text);
    return;
  }
  const nlohmann::json value = payload->value_or(nullptr);
  if (command == "emit") {
    deliver(*event, value, std::nullopt);
  } else {
    auto target = argument<EmitTarget>(invocation, "target");
    if (!target) {
      invocation.reject(target.error().text);
      return;
    }
    deliver(*event, value, target->kind == EmitTarget::Kind::any ? std::nullopt : std::optional<EmitTarget>(*target));
  }
  invocation.resolve(nullptr);
}

void EventService::listen(const CommandInvocation& invocation, const std::string& event) {
  auto target = argument<EmitTarget>(invocation, "target");
  if (!target) {
    invocation.reject(target.error().text);
    return;
  }
  auto handler = argument<std::uint32_t>(invocation, "handler");
  if (!handler) {
    invocation.reject(handler.error().text);
    return;
  }
  const std::uint32_t id = m_registry.next_listener_id();
  const std::string event_literal = js_string(event);
  const std::string id_literal = js_string(std::to_string(id));
  const std::string target_json = target->to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string handler_text = std::to_string(*handler);
  std::string script = render_template(
      embedded::listen_js,
      {{"event", event_literal}, {"listener_id", id_literal}, {"target", target_json}, {"handler_id", handler_text}});
  // Both belong to the document that asked: the script is dropped at delivery and the
  // registration refused once that document is no longer shown.
  const WebViewRef& webview = invocation.webview();
  if (auto evaluated = webview.eval(std::move(script)); !evaluated) {
    invocation.reject(evaluated.error().text);
    return;
  }
  if (!m_registry.add_for_document(webview.label(), event, id, std::move(*target), webview.document(),
                                   [&webview] { return webview.is_current_document(); })) {
    invocation.reject(std::string(document_gone_text));
    return;
  }
  invocation.resolve(id);
}

bool EventService::is_listen_batch(const CommandInvocation& invocation) {
  const auto* payload = std::get_if<nlohmann::json>(&invocation.payload());
  return payload && payload->is_object() && payload->contains("listeners") && (*payload)["listeners"].is_array();
}

// The page's listeners of one task, each read, checked and answered as its own listen call would
// be: [{"id": <listener id>} or {"error": <what that call would have failed with>}, ...], in order.
void EventService::listen_batch(const CommandInvocation& invocation) {
  const auto& listeners = std::get<nlohmann::json>(invocation.payload())["listeners"];
  if (listeners.size() > max_listen_batch) {
    invocation.reject(detail::invalid_args_text("listeners", invocation.command(), "too many listeners in one call"));
    return;
  }
  nlohmann::json results = nlohmann::json::array();
  for (const nlohmann::json& item : listeners) {
    std::optional<CommandResponse> answer;
    const CommandInvocation one(
        CommandInvocation::Parts{.webview = invocation.webview(),
                                 .command = invocation.command(),
                                 .service = invocation.service(),
                                 .payload = item,
                                 .headers = invocation.headers(),
                                 .responder = CommandResponder([&](CommandResponse r) { answer = std::move(r); }),
                                 .grants = invocation.grants(),
                                 .access = invocation.access(),
                                 .channel_queue = invocation.channel_queue()});
    if (auto event = event_argument(one); !event) {
      one.reject(event.error().text);
    } else {
      listen(one, *event);
    }
    if (answer && !answer->is_failure()) {
      results.push_back({{"id", nlohmann::json::parse(answer->json())}});
    } else {
      results.push_back({{"error", answer ? answer->failure_value() : nlohmann::json()}});
    }
  }
  invocation.resolve(results);
}

void EventService::deliver(std::string_view event, const nlohmann::json& payload,
                           const std::optional<EmitTarget>& filter) {
  m_registry.deliver(event, payload_text(payload), filter,
                     [this](const std::string& label, DocumentId document, std::string script) {
                       // Delivery to a page that cannot take the script is not retried.
                       if (m_port) (void)m_port->eval_script(label, document, std::move(script));
                     });

  std::vector<std::shared_ptr<HostListener>> receivers;
  {
    std::lock_guard lock(m_host_mutex);
    for (const HostEntry& entry : m_host_listeners) {
      if (entry.event == event && (!filter || emit_target_matches(*filter, entry.target)))
        receivers.push_back(entry.callback);
    }
  }
  for (const auto& receiver : receivers) (*receiver)(event, payload);
}

std::string EventService::page_script() const { return ScriptBundle::event_internals(); }

result<void> EventService::emit(std::string_view event, const nlohmann::json& payload) {
  if (!is_valid_event_name(event)) return fail(std::string(host_event_name_error) + std::string(event));
  deliver(event, payload, std::nullopt);
  return {};
}

result<void> EventService::emit_to(const EmitTarget& target, std::string_view event, const nlohmann::json& payload) {
  if (!is_valid_event_name(event)) return fail(std::string(host_event_name_error) + std::string(event));
  deliver(event, payload, target.kind == EmitTarget::Kind::any ? std::nullopt : std::optional<EmitTarget>(target));
  return {};
}

result<std::uint32_t> EventService::listen_host(std::string_view event, EmitTarget target, HostListener callback) {
  if (!is_valid_event_name(event)) return fail(std::string(host_event_name_error) + std::string(event));
  // Host ids come from their own counter, so a host id may equal a page listener id. Relaxed order
  // is enough because only distinct values are needed.
  const std::uint32_t id = m_next_host_id.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(m_host_mutex);
  m_host_listeners.push_back(
      HostEntry{id, std::string(event), std::move(target), std::make_shared<HostListener>(std::move(callback))});
  return id;
}

void EventService::unlisten_host(std::uint32_t id) {
  std::lock_guard lock(m_host_mutex);
  std::erase_if(m_host_listeners, [&](const HostEntry& entry) { return entry.id == id; });
}

}  // namespace quillbox::bridge
