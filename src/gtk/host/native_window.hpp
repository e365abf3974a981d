// SPDX-License-Identifier: MIT
#pragma once
// The GTK window behind a window of this back end, for the back end's other parts.

#include <gtk/gtk.h>

#include "host/window_host.hpp"

namespace quillbox::host::gtk {

// Null once the window is destroyed. Thread: UI.
GtkWindow* native_window(const WindowHost& window);

}  // namespace quillbox::host::gtk
