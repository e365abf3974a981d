// SPDX-License-Identifier: MIT
#pragma once
// A test's own connection to the X display, to find, measure and close top-level windows the
// way a window manager or the user would.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace quillbox::e2e {

struct XGeometry {
  int x = 0;  // of the client area, relative to the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

struct XMinSize {
  int width = 0;
  int height = 0;
};

class X11Display {
 public:
  // Opens `name`, or $DISPLAY when it is empty; ok() is false when there is none.
  explicit X11Display(const std::string& name = {});
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  bool ok() const { return m_display != nullptr; }
  int screen_width() const;
  int screen_height() const;

  // Viewable client windows with this exact title, optionally only those of process `pid`; also
  // found inside the frames of a reparenting window manager.
  std::vector<unsigned long> find_windows(const std::string& title, std::optional<pid_t> pid = std::nullopt);
  // The first such window to appear within `timeout`.
  std::optional<unsigned long> wait_for_window(const std::string& title, std::optional<pid_t> pid,
                                               std::chrono::milliseconds timeout);

  std::string title(unsigned long window);
  std::optional<XGeometry> geometry(unsigned long window);
  std::optional<XMinSize> min_size(unsigned long window);
  // Sends WM_DELETE_WINDOW, as a window manager does for the close box.
  void request_close(unsigned long window);

  // A plain window of the test's own over the whole screen, mapped, raised and given the input
  // focus: what the user turned to after starting the program. Destroyed with the connection.
  // `managed`: an ordinary window that a window manager places and activates, rather than one
  // placed as it asks.
  unsigned long cover_screen(bool managed = false);
  // The window manager's _NET_ACTIVE_WINDOW, or 0.
  unsigned long active_window();
  // The viewable top-level windows (children of the root) from the bottom of the stack to its top.
  std::vector<unsigned long> stacking_order();
  // The window holding the input focus, or 0 for none.
  unsigned long input_focus();

  // The window manager's frame around `window` (_NET_FRAME_EXTENTS): left, right, top, bottom.
  std::optional<std::array<long, 4>> frame_extents(unsigned long window);
  // The screen's work area as the window manager announces it (_NET_WORKAREA, first desktop).
  std::optional<XGeometry> work_area();

  // Viewable top-level windows that announce themselves as popup menus
  // (_NET_WM_WINDOW_TYPE_POPUP_MENU), such as an open context menu.
  std::vector<XGeometry> popup_menus();
  // Takes the pointer for this connection, as another program holding a grab does: no one else
  // can grab it until ungrab_pointer(). False when the grab was refused.
  bool grab_pointer();
  void ungrab_pointer();

  // A window manager has announced itself on the screen (_NET_SUPPORTING_WM_CHECK).
  bool has_window_manager();
  // The window manager's _NET_WM_STATE says maximized both ways.
  bool is_maximized(unsigned long window);

 private:
  ::_XDisplay* m_display = nullptr;
};

}  // namespace quillbox::e2e
