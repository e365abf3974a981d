// SPDX-License-Identifier: MIT
#pragma once
// One native top-level window. Created and used on the UI thread only; other threads reach
// it by posting to the EventLoop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "host/event_loop.hpp"
#include "host/geometry.hpp"
#include "host/theme.hpp"
#include "host/window_event.hpp"
#include "host/window_listeners.hpp"
#include "host/window_options.hpp"
#include "host/window_view.hpp"

namespace quillbox::host {

class WindowHost final : public WindowView {
 public:
  using ListenerId = WindowListeners::ListenerId;
  using Listener = WindowListeners::Listener;
  using CloseGuard = WindowListeners::CloseGuard;

  // Creates the window; it is on screen (when visible) when this returns. A failure raised
  // by a listener is handed to `loop`. Fails when the window system refuses the window.
  // Thread: UI.
  static result<std::unique_ptr<WindowHost>> create(EventLoop& loop, const WindowOptions& options);

  // Destroys the native window if it still exists, without reporting events. Thread: UI.
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // All below: Thread: UI.
  const std::string& label() const;
  std::string title() const override;
  double scale_factor() const override;
  PhysicalSize inner_size() const override;
  PhysicalPosition inner_position() const override;  // of the client area, relative to the screen
  PhysicalSize outer_size() const override;
  PhysicalPosition outer_position() const override;  // of the frame, relative to the screen
  PhysicalRect webview_bounds() const override;
  WindowFlags flags() const override;
  Theme theme() const override;
  bool is_destroyed() const;

  ListenerId add_listener(Listener listener);
  void remove_listener(ListenerId id);
  void set_close_guard(CloseGuard guard);

  // For the web view host: the web view gaining or losing the keyboard focus counts as the
  // window's. Told to listeners as WindowFocused unless it repeats the state told last.
  void report_focus(bool focused);

  // Behaves like the user's close request: listeners, then the guard, then destruction.
  void request_close();
  // Whether a close request now would be held by the guard; asks it without telling anyone.
  bool close_would_be_held() const;
  // Shows the window if it is minimized or hidden and brings it to the front with the keyboard
  // focus, as far as the window system lets a program do that.
  void bring_to_front();
  // Restores a maximized window and maximizes any other.
  void toggle_maximize() override;
  // Starts the system's move of the window with the mouse; fails when no button is held.
  result<void> start_dragging() override;
  // Destroys the window without asking; reports WindowDestroyed.
  void destroy() override;

  // The back end's part of the window; a complete type only inside the back end, which reaches
  // its native window through it.
  struct Impl;
  Impl& impl() const { return *m_impl; }

 private:
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace quillbox::host
