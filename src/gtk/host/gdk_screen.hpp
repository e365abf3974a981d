// SPDX-License-Identifier: MIT
#pragma once
// The mouse pointer of the default seat and GDK rectangles in device pixels, for the back
// end's parts that read the screen.

#include <gtk/gtk.h>

#include "host/geometry.hpp"

namespace quillbox::host::gtk {

// Null without a display or a pointer. Thread: UI.
inline GdkDevice* pointer_device() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// A rectangle of a window or monitor in device pixels. Thread: any.
inline PhysicalRect scaled(const GdkRectangle& r, int scale) {
  return {{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
}

}  // namespace quillbox::host::gtk
