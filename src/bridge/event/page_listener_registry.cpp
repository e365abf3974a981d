// SPDX-License-Identifier: MIT
#include "bridge/event/page_listener_registry.hpp"

#include <algorithm>
#include <utility>

#include "bridge/scripts/callback_script.hpp"
#include "bridge/scripts/script_bundle.hpp"

namespace quillbox::bridge {

std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<std::uint32_t>& ids) {
  // One call expression, without a function of its own: the page compiles every delivery
  // script afresh (each has its own payload), and a function in it costs the engine a second
  // parse. A document without the bridge's scripts has no such function, and nothing runs.
  std::string script;
  script.reserve(2 * listeners_function_name.size() + event.size() + payload_json.size() + 11 * ids.size() + 64);
  script += "window.";
  script += listeners_function_name;
  script += " && window.";
  script += listeners_function_name;
  script += "({event: '";
  script += event;  // event names hold no quote or backslash: checked before delivery
  script += "', payload: ";
  script += literal_expression(payload_json);
  script += "}, [";
  // Listeners registered one after another have ids that follow each other: such a run is
  // written as [first, last], which the page reads in the same order, so that an event for a
  // thousand listeners is not a thousand numbers to parse.
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t end = i + 1;
    while (end < ids.size() && ids[end] == std::uint64_t{ids[end - 1]} + 1) ++end;
    if (i != 0) script += ',';
    if (end - i >= 3) {
      script += '[';
      script += std::to_string(ids[i]);
      script += ',';
      script += std::to_string(ids[end - 1]);
      script += ']';
    } else {
      for (std::size_t at = i; at < end; ++at) {
        if (at != i) script += ',';
        script += std::to_string(ids[at]);
      }
    }
    i = end;
  }
  script += "])";
  return script;
}

void PageListenerRegistry::add(std::string_view webview_label, std::string_view event, std::uint32_t id,
                               EmitTarget target) {
  std::lock_guard lock(m_mutex);
  auto& by_event = m_listeners[std::string(webview_label)];
  by_event[std::string(event)].push_back(Listener{id, std::move(target)});
}

bool PageListenerRegistry::add_for_document(std::string_view webview_label, std::string_view event, std::uint32_t id,
                                            EmitTarget target, DocumentId document,
                                            const std::function<bool()>& still_current) {
  std::lock_guard lock(m_mutex);
  if (still_current && !still_current()) return false;
  auto& by_event = m_listeners[std::string(webview_label)];
  by_event[std::string(event)].push_back(Listener{id, std::move(target), document});
  return true;
}

void PageListenerRegistry::remove(std::string_view event, std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  for (auto& [label, by_event] : m_listeners) {
    const auto it = by_event.find(event);
    if (it == by_event.end()) continue;
    std::erase_if(it->second, [&](const Listener& listener) { return listener.id == id; });
    // Dropping the emptied list keeps delivery from sending this web view scripts for an event
    // nobody there listens to. The erase touches only the inner map, so the outer loop stays
    // valid.
    if (it->second.empty()) by_event.erase(it);
  }
}

void PageListenerRegistry::clear(std::string_view webview_label) {
  std::lock_guard lock(m_mutex);
  if (const auto it = m_listeners.find(webview_label); it != m_listeners.end()) m_listeners.erase(it);
}

void PageListenerRegistry::deliver(std::string_view event, std::string_view payload_json,
                                   const std::optional<EmitTarget>& filter,
                                   const std::function<void(const std::string&, DocumentId, std::string)>& eval) const {
  std::lock_guard lock(m_mutex);
  for (const auto& [label, by_event] : m_listeners) {
    const auto it = by_event.find(event);
    if (it == by_event.end()) continue;
    // Every document gets its own ids only; a web view's listeners are normally all of one.
    std::map<DocumentId, std::vector<std::uint32_t>> ids;
    for (const Listener& listener : it->second) {
      auto& of_document = ids[listener.document];
      if (!filter || emit_target_matches(*filter, listener.target)) of_document.push_back(listener.id);
    }
    for (const auto& [document, listed] : ids)
      eval(label, document, event_delivery_script(event, payload_json, listed));
  }
}

std::vector<PageListenerRegistry::Listener> PageListenerRegistry::listeners(std::string_view webview_label,
                                                                            std::string_view event) const {
  std::lock_guard lock(m_mutex);
  const auto by_label = m_listeners.find(webview_label);
  if (by_label == m_listeners.end()) return {};
  const auto it = by_label->second.find(event);
  if (it == by_label->second.end()) return {};
  // Returns a copy made under the lock, which later changes do not affect.
  return it->second;
}

}  // namespace quillbox::bridge
