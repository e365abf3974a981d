// SPDX-License-Identifier: MIT
#pragma once
// The GTK window behind a window of this back end, and the web view inside it, for the back
// end's other parts.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/glib_owned.hpp"
#include "host/window_host.hpp"

namespace quillbox::host::gtk {

// Null once the window is destroyed. Thread: UI.
GtkWindow* native_window(const WindowHost& window);

// The first web view in a widget tree, depth first; null when there is none. Thread: UI.
inline WebKitWebView* find_web_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  const glib::list children(gtk_container_get_children(GTK_CONTAINER(widget)));
  for (GList* child = children.get(); child && !found; child = child->next)
    found = find_web_view(GTK_WIDGET(child->data));
  return found;
}

}  // namespace quillbox::host::gtk
