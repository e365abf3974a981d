// SPDX-License-Identifier: MIT
#pragma once
// The states and abilities of a window, as the window system reports them now.

namespace quillbox::host {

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

}  // namespace quillbox::host
