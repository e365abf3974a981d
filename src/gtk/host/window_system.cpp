// SPDX-License-Identifier: MIT
#include "host/window_system.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "gtk/host/gdk_screen.hpp"

namespace quillbox::host {
namespace {

// Starts GTK and answers questions about monitors and the pointer in physical pixels.
// init_window_system has to succeed before the queries can find a display. Each query asks GDK
// anew and keeps nothing between calls, and the monitor queries share one conversion that applies
// each monitor's own scale. Without a display the list is empty and there is no primary monitor.
MonitorInfo describe(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  MonitorInfo info;
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.bounds = gtk::scaled(geometry, scale);
  info.work_area = gtk::scaled(work, scale);
  info.scale_factor = scale;
  return info;
}

}  // namespace

result<void> init_window_system() {
  // gtk_init would print and exit the process itself without a display.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    // The variable may be unset, and adding a null pointer to a string is undefined, so an empty
    // text replaces it.
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  return {};
}

std::vector<MonitorInfo> monitors() {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) out.push_back(describe(monitor));
  }
  return out;
}

std::optional<MonitorInfo> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a primary one (common on X11 without a configured primary output) the first stands in.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

result<PhysicalPosition> cursor_position() {
  GdkDevice* pointer = gtk::pointer_device();
  if (!pointer) return fail("no pointer device");
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y);
  // The scale is that of the monitor under the pointer: at scale 2, a position of 500, 300 becomes
  // 1000, 600.
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{x * scale, y * scale};
}

}  // namespace quillbox::host
