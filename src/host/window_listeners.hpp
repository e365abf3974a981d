// SPDX-License-Identifier: MIT
#pragma once
// Who hears a native window's events, and who may keep it open: the bookkeeping every
// back end's window shares. Thread: UI.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "host/window_event.hpp"

namespace quillbox::host {

class WindowListeners {
 public:
  using ListenerId = std::uint64_t;
  using Listener = std::function<void(const WindowEvent&)>;
  // Asked after the listeners have seen a close request; true keeps the window open.
  using CloseGuard = std::function<bool()>;

  ListenerId add(Listener listener);
  void remove(ListenerId id);
  // Listeners added or removed while an event is being told see the next event, not this one.
  void emit(const WindowEvent& event) const;
  // Tells WindowFocused unless it repeats the state told last: the window's activation and its
  // web view's own focus may both report one change.
  void emit_focus(bool focused);

  void set_close_guard(CloseGuard guard);
  bool close_vetoed() const;

 private:
  std::vector<std::pair<ListenerId, Listener>> m_listeners;
  ListenerId m_next = 1;
  CloseGuard m_close_guard;
  std::optional<bool> m_focused;
};

}  // namespace quillbox::host
