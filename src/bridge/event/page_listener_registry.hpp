// SPDX-License-Identifier: MIT
#pragma once
// The page listeners that the host delivers events to: web-view label, then event name, then
// listener id with its target and the document that registered it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event/emit_target.hpp"
#include "bridge/webview_port.hpp"

namespace quillbox::bridge {

// One per process. Thread: any; the lock is held for one change or for one whole delivery.
class PageListenerRegistry {
 public:
  struct Listener {
    std::uint32_t id;
    EmitTarget target;
    DocumentId document = any_document;
  };

  // The next listener id: 0 first, then one more each call, wrapping at 2^32.
  std::uint32_t next_listener_id() noexcept { return m_next_id.fetch_add(1, std::memory_order_relaxed); }

  void add(std::string_view webview_label, std::string_view event, std::uint32_t id, EmitTarget target);
  // Adds the listener of `document` unless `still_current`, asked under the lock, says that
  // the document is no longer shown; returns whether it was added. The web view ends a
  // document before it clears the document's listeners (under the same lock), so a listener
  // is either refused here or cleared with the rest.
  bool add_for_document(std::string_view webview_label, std::string_view event, std::uint32_t id, EmitTarget target,
                        DocumentId document, const std::function<bool()>& still_current);
  // Removes listener `id` of `event` under whichever web view holds it.
  void remove(std::string_view event, std::uint32_t id);
  // Removes every listener of the web view: its document is gone, and with it the functions
  // they named.
  void clear(std::string_view webview_label);

  // For each web view and document with listeners of `event`, calls `eval(label, document,
  // script)` with the delivery script naming the ids whose target is Any or matches `filter`
  // (all ids without a filter), also when no id is left. `payload_json` is pasted unchanged.
  void deliver(
      std::string_view event, std::string_view payload_json, const std::optional<EmitTarget>& filter,
      const std::function<void(const std::string& webview_label, DocumentId document, std::string script)>& eval) const;

  std::vector<Listener> listeners(std::string_view webview_label, std::string_view event) const;

 private:
  std::atomic<std::uint32_t> m_next_id{0};
  mutable std::mutex m_mutex;
  std::map<std::string, std::map<std::string, std::vector<Listener>, std::less<>>, std::less<>> m_listeners;
};

// "(function () { const fn = window['<listeners function>']; fn && fn({event: '<name>', payload:
// <payload>}, [ids]) })()". Thread: any.
std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<std::uint32_t>& ids);

}  // namespace quillbox::bridge
