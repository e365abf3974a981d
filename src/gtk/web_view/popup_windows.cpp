// SPDX-License-Identifier: MIT
#include "gtk/web_view/popup_windows.hpp"

#include <vector>

namespace quillbox::host::detail {
namespace {

// Gives the pages that a web view opens a plain top-level window of their own and tracks those
// windows until they close. The opener's "create" signal builds a hidden window around a related
// view, "ready-to-show" sizes and shows it, and "close" destroys it. The "destroy" handler then
// takes it off m_windows, from which the destructor closes what is left.
constexpr int default_width = 800;
constexpr int default_height = 600;

GtkWidget* view_of(GtkWidget* window) { return gtk_bin_get_child(GTK_BIN(window)); }

}  // namespace

PopupWindows::PopupWindows(WebKitWebView* opener) : m_opener(opener) {
  m_create_handler = g_signal_connect(opener, "create", G_CALLBACK(&PopupWindows::on_create), this);
  // GObject sets m_opener to null when the opener goes first, which tells the destructor that
  // there is no handler left to disconnect.
  g_object_add_weak_pointer(G_OBJECT(m_opener), reinterpret_cast<gpointer*>(&m_opener));
}

PopupWindows::~PopupWindows() {
  if (m_opener) {
    g_signal_handler_disconnect(m_opener, m_create_handler);
    g_object_remove_weak_pointer(G_OBJECT(m_opener), reinterpret_cast<gpointer*>(&m_opener));
  }
  // Destroying a window removes it from the list through its destroy handler.
  for (auto windows = m_windows; GtkWidget * window : windows) {
    g_signal_handlers_disconnect_by_data(window, this);
    if (GtkWidget* view = view_of(window)) g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(window);
  }
}

GtkWidget* PopupWindows::on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  auto* self = static_cast<PopupWindows*>(data);
  // The engine only loads into a view related to the opener (an unrelated one aborts it).
  GtkWidget* view = GTK_WIDGET(webkit_web_view_new_with_related_view(opener));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), default_width, default_height);
  gtk_container_add(GTK_CONTAINER(window), view);
  self->m_windows.push_back(window);
  g_signal_connect(window, "destroy", G_CALLBACK(&PopupWindows::on_window_destroyed), self);
  // These three get the window as data, since they act on that window alone; "destroy" and
  // "create" get self, which is what the destructor disconnects by.
  g_signal_connect(view, "ready-to-show", G_CALLBACK(&PopupWindows::on_ready_to_show), window);
  g_signal_connect(view, "close", G_CALLBACK(&PopupWindows::on_close), window);
  g_signal_connect(view, "notify::title", G_CALLBACK(&PopupWindows::on_title), window);
  g_signal_connect(view, "create", G_CALLBACK(&PopupWindows::on_create), self);
  return view;
}

void PopupWindows::on_ready_to_show(WebKitWebView* view, gpointer window) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  // A page that gives no full size keeps the default: 400 by 0 still opens at 800 by 600.
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width, geometry.height);
  }
  if (geometry.x > 0 || geometry.y > 0) gtk_window_move(GTK_WINDOW(window), geometry.x, geometry.y);
  gtk_widget_show_all(GTK_WIDGET(window));
}

void PopupWindows::on_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

void PopupWindows::on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

void PopupWindows::on_window_destroyed(GtkWidget* window, gpointer data) {
  auto* self = static_cast<PopupWindows*>(data);
  std::erase(self->m_windows, window);
}

}  // namespace quillbox::host::detail
