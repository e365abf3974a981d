// SPDX-License-Identifier: MIT
#include "host/window_listeners.hpp"

namespace quillbox::host {

// Keeps listeners in the order they were added, under ids that count up and aren't reused after
// removal, and passes each event to them in turn.
WindowListeners::ListenerId WindowListeners::add(Listener listener) {
  const ListenerId id = m_next++;
  m_listeners.emplace_back(id, std::move(listener));
  return id;
}

void WindowListeners::remove(ListenerId id) {
  std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void WindowListeners::emit(const WindowEvent& event) const {
  // A copy, so a listener may change the list while being told.
  const auto current = m_listeners;
  for (const auto& [id, listener] : current) listener(event);
}

void WindowListeners::emit_focus(bool focused) {
  // m_focused starts empty, so the first report is told even when it is false.
  if (m_focused == focused) return;
  // Stored before emitting, so a listener that reports the same state again returns above instead
  // of recursing.
  m_focused = focused;
  emit(WindowFocused{focused});
}

void WindowListeners::set_close_guard(CloseGuard guard) { m_close_guard = std::move(guard); }

bool WindowListeners::close_vetoed() const { return m_close_guard && m_close_guard(); }

}  // namespace quillbox::host
