// SPDX-License-Identifier: MIT
#pragma once
// The window system: the connection to it, its screens and pointer, and what the page's
// services read of the program's windows through it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "host/geometry.hpp"
#include "host/monitor_info.hpp"
#include "host/window_view.hpp"

namespace quillbox::host {

// Connects to the window system once, before any window or event loop exists (on Windows this
// also makes the process DPI aware). Fails when no display can be opened. Thread: UI.
result<void> init_window_system();

// The system's screens, in its own order; none without a display. Thread: UI.
std::vector<MonitorInfo> monitors();
// The screen the system calls primary (or, without one, the first); nothing without any.
// Thread: UI.
std::optional<MonitorInfo> primary_monitor();
// Where the mouse pointer is, in physical desktop pixels. Thread: UI.
result<PhysicalPosition> cursor_position();

// The program's windows and the system's screens, as the page's services read them. The running
// application's comes from ApplicationWindows; tests put a fake in its place. Thread: UI.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The labels of the windows whose native window still exists.
  virtual std::vector<std::string> window_labels() const = 0;
  // Such a window; null when no live window has the label. Valid for the current task only.
  virtual WindowView* find_window(std::string_view label) = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual result<PhysicalPosition> cursor_position() const = 0;
};

}  // namespace quillbox::host
