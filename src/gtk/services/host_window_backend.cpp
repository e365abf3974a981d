// SPDX-License-Identifier: MIT
#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "app/services/host_window_backend.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillbox::app::services {
namespace {

// The window's web view; without one, what fills the window under its menu bar.
GtkWidget* page_widget(GtkWindow* window) {
  if (WebKitWebView* view = host::gtk::find_web_view(GTK_WIDGET(window))) return GTK_WIDGET(view);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  // No child gives null, which callers must check; a child that is not a box is taken as the page
  // itself.
  if (!child || !GTK_IS_BOX(child)) return child;
  GtkWidget* content = nullptr;
  const glib::list parts(gtk_container_get_children(GTK_CONTAINER(child)));
  for (GList* part = parts.get(); part; part = part->next) {
    // The loop runs on after a match, so the last visible child that is not a menu bar wins.
    if (!GTK_IS_MENU_BAR(part->data) && gtk_widget_get_visible(GTK_WIDGET(part->data))) content = GTK_WIDGET(part->data);
  }
  return content ? content : child;
}

// Turns GDK's logical pixels into physical ones, position and size by the same factor: a 1280 x
// 720 area at scale 2 becomes 2560 x 1440.
host::PhysicalRect scaled(const GdkRectangle& r, int scale) {
  return {{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
}

// GDK gives both rectangles in logical pixels, so each is multiplied by this monitor's own scale.
// The name keeps its default when GDK knows no model.
MonitorInfo describe(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  MonitorInfo info;
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.bounds = scaled(geometry, scale);
  info.work_area = scaled(work, scale);
  info.scale_factor = scale;
  return info;
}

// Null when there is no default display, seat or pointer. The device belongs to GDK, so callers
// must not unref it. A non-null result also means that a default display exists, which
// cursor_position() relies on.
GdkDevice* pointer_device() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// A short-lived handle on one window. It owns neither the host nor the GtkWindow, so it must not
// be used after the window is gone. Some calls go to the host; the frame, the flags and dragging
// ask GTK and GDK directly.
class GtkWindowView final : public NativeWindowView {
 public:
  explicit GtkWindowView(host::WindowHost& host) : m_host(host), m_window(host::gtk::native_window(host)) {}

  void destroy() override { m_host.destroy(); }
  std::string title() const override { return m_host.title(); }
  double scale_factor() const override { return m_host.scale_factor(); }
  host::PhysicalPosition inner_position() const override { return m_host.inner_position(); }
  host::PhysicalSize inner_size() const override { return m_host.inner_size(); }
  host::PhysicalPosition outer_position() const override { return frame().position; }
  host::PhysicalSize outer_size() const override { return frame().size; }

  host::PhysicalRect webview_bounds() const override {
    GtkWidget* page = page_widget(m_window);
    // An unrealized page has no usable position yet, so the base class answers instead, as it does
    // when the translation below fails.
    if (!page || !gtk_widget_get_realized(page)) return NativeWindowView::webview_bounds();
    gint x = 0;
    gint y = 0;
    // Widget coordinates of the window are those of its client area.
    if (!gtk_widget_translate_coordinates(page, GTK_WIDGET(m_window), 0, 0, &x, &y)) return NativeWindowView::webview_bounds();
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
    // The page's origin and allocation are both logical: a page at (0, 30) of 800 x 570 at scale 2
    // gives position (0, 60) and size 1600 x 1140.
    return scaled(GdkRectangle{x, y, gtk_widget_get_allocated_width(page), gtk_widget_get_allocated_height(page)}, scale);
  }

  WindowFlags flags() const override {
    WindowFlags flags;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
    // Before the window is realized there is no GdkWindow, and the four state bits below read as
    // false. The later flags come from the GTK widget and need no GdkWindow.
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
    flags.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    flags.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    flags.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    flags.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    flags.focused = gtk_window_is_active(m_window) != FALSE;
    flags.decorated = gtk_window_get_decorated(m_window) != FALSE;
    flags.resizable = gtk_window_get_resizable(m_window) != FALSE;
    // Follows resizable rather than a setting of its own.
    flags.maximizable = flags.resizable;
    flags.minimizable = true;
    flags.closable = gtk_window_get_deletable(m_window) != FALSE;
    flags.visible = gtk_widget_get_visible(GTK_WIDGET(m_window)) != FALSE;
    flags.enabled = gtk_widget_get_sensitive(GTK_WIDGET(m_window)) != FALSE;
    return flags;
  }

  host::Theme theme() const override { return m_host.theme(); }

  void toggle_maximize() override {
    if (gtk_window_is_maximized(m_window)) {
      gtk_window_unmaximize(m_window);
    } else {
      gtk_window_maximize(m_window);
    }
  }

  result<void> start_dragging() override {
    GdkDevice* pointer = pointer_device();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!pointer || !gdk) return fail("the window cannot be dragged");
    // The drag below is announced as one of button 1, so it starts only if that button is down at
    // this moment, whatever the page believed when it asked.
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
    if ((mask & GDK_BUTTON1_MASK) == 0) return fail("no mouse button is held down");
    gint x = 0;
    gint y = 0;
    // Root coordinates in logical pixels, which is what the move drag expects; they must not be
    // scaled here.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(m_window, 1, x, y, gtk_get_current_event_time());
    return {};
  }

 private:
  // The extents include the window manager's frame where GDK knows it, unlike the inner position
  // and size taken from the host. An unrealized window gives a default rectangle.
  host::PhysicalRect frame() const {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!gdk) return {};
    GdkRectangle extents{};
    gdk_window_get_frame_extents(gdk, &extents);
    return scaled(extents, gdk_window_get_scale_factor(gdk));
  }

  host::WindowHost& m_host;
  GtkWindow* m_window;
};

// Finds windows by label through the application and asks GDK about monitors and the pointer. It
// caches nothing, so each call sees the current state.
class GtkWindowBackend final : public WindowBackend {
 public:
  explicit GtkWindowBackend(host::Application& application) : m_application(application) {}

  std::vector<std::string> window_labels() const override { return m_application.live_window_labels(); }

  // Makes a new view on each call, and null when no live window has this label.
  std::unique_ptr<NativeWindowView> find_window(std::string_view label) override {
    host::WindowHost* window = m_application.live_window(label);
    if (!window) return nullptr;
    return std::make_unique<GtkWindowView>(*window);
  }

  std::vector<MonitorInfo> monitors() const override {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return out;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      // A monitor GDK cannot return is skipped, so the list may be shorter than the count.
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) out.push_back(describe(monitor));
    }
    return out;
  }

  std::optional<MonitorInfo> primary_monitor() const override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary one (common on X11 without a configured primary output) the first stands in.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    return describe(monitor);
  }

  result<host::PhysicalPosition> cursor_position() const override {
    GdkDevice* pointer = pointer_device();
    if (!pointer) return fail("no pointer device");
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y);
    // The logical position is scaled by the monitor under the pointer: (700, 400) on a scale 2
    // monitor becomes (1400, 800). With no monitor the factor is 1.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return host::PhysicalPosition{x * scale, y * scale};
  }

 private:
  // Held by reference: the application must outlive the backend.
  host::Application& m_application;
};

}  // namespace

std::shared_ptr<WindowBackend> make_host_window_backend(host::Application& application) {
  return std::make_shared<GtkWindowBackend>(application);
}

}  // namespace quillbox::app::services
