// SPDX-License-Identifier: MIT
#pragma once
// What the window and web-view services read from native windows and monitors. The host
// implements it over its windows (gtk/, win32/); tests use a fake. All sizes and positions are
// physical pixels in desktop coordinates.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "host/geometry.hpp"
#include "host/theme.hpp"

namespace quillbox::app::services {

struct MonitorInfo {
  std::optional<std::string> name;
  host::PhysicalRect bounds;
  host::PhysicalRect work_area;
  double scale_factor = 1.0;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

struct WindowFlags {
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
};

// One native window, looked up for the current task only. Thread: UI.
class NativeWindowView {
 public:
  virtual ~NativeWindowView() = default;
  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual host::PhysicalPosition inner_position() const = 0;  // of the client area
  virtual host::PhysicalSize inner_size() const = 0;
  virtual host::PhysicalPosition outer_position() const = 0;  // of the frame
  virtual host::PhysicalSize outer_size() const = 0;
  // Where the window's web view sits, relative to the client area: all of it unless
  // something of the window's own (a menu bar) takes a part.
  virtual host::PhysicalRect webview_bounds() const { return {{0, 0}, inner_size()}; }
  virtual WindowFlags flags() const = 0;
  virtual host::Theme theme() const = 0;
  // Restores a maximized window and maximizes any other, when it is resizable.
  virtual void toggle_maximize() = 0;
  // Starts the system's move of the window with the mouse; fails when no button is held.
  virtual result<void> start_dragging() = 0;
  // Destroys the window without asking anyone (the page has already been asked).
  virtual void destroy() = 0;
};

// Thread: UI.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual std::vector<std::string> window_labels() const = 0;
  // Nothing when no live window has the label.
  virtual std::unique_ptr<NativeWindowView> find_window(std::string_view label) = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual result<host::PhysicalPosition> cursor_position() const = 0;
};

// The monitor that holds the point (x, y); nothing when none does. Thread: any.
std::optional<MonitorInfo> monitor_containing(const std::vector<MonitorInfo>& monitors, double x, double y);

// The monitor that shares the largest area with `window`; when it overlaps none, the one
// nearest to its centre. Nothing without monitors. Thread: any.
std::optional<MonitorInfo> monitor_of_window(const std::vector<MonitorInfo>& monitors, const host::PhysicalRect& window);

}  // namespace quillbox::app::services
