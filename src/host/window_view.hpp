// SPDX-License-Identifier: MIT
#pragma once
// What the page's services read of one window and the few things they do to it. WindowHost
// is the real one; the services' tests put a fake in its place. All sizes and positions are
// physical pixels in desktop coordinates.

#include <string>

#include "base/result.hpp"
#include "host/geometry.hpp"
#include "host/theme.hpp"
#include "host/window_flags.hpp"

namespace quillbox::host {

// Thread: UI.
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual PhysicalPosition inner_position() const = 0;  // of the client area
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalPosition outer_position() const = 0;  // of the frame
  virtual PhysicalSize outer_size() const = 0;
  // Where the window's web view sits, relative to the client area: all of it unless
  // something of the window's own (a menu bar) takes a part.
  virtual PhysicalRect webview_bounds() const { return {{0, 0}, inner_size()}; }
  virtual WindowFlags flags() const = 0;
  virtual Theme theme() const = 0;
  // Restores a maximized window and maximizes any other, when it is resizable.
  virtual void toggle_maximize() = 0;
  // Starts the system's move of the window with the mouse; fails when no button is held.
  virtual result<void> start_dragging() = 0;
  // Destroys the window without asking anyone (the page has already been asked).
  virtual void destroy() = 0;
};

}  // namespace quillbox::host
