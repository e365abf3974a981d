// SPDX-License-Identifier: MIT
#include "gtk/web_view/file_drop_target.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "gtk/glib_owned.hpp"

namespace quillbox::host::detail {
namespace {

// Turns GTK's drag signals on the window into enter, over, leave and drop events for one handler.
// The first motion requests the URIs, on_data() reports the enter when they arrive, and later
// motions report over. A drop requests the data again, and that reply reports it. A leave waits in
// an idle source, because a motion may cancel it or a drop take its place. Three flags carry this
// state between callbacks until reset(). Only URIs that convert to local file names are kept, so
// the path list may be empty.
std::vector<std::string> dropped_paths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  const glib::strv uris(gtk_selection_data_get_uris(selection));
  if (!uris) return paths;
  for (gchar** uri = uris.get(); *uri; ++uri) {
    if (const glib::text path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* toplevel, GtkWidget* view, FileDragHandler handler)
    : m_toplevel(toplevel), m_view(view), m_handler(std::move(handler)) {
  static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  // Without a destination of its own, the web view's drops fall through to the window.
  gtk_drag_dest_unset(m_view);
  // No default behaviour is requested, so GTK neither answers motions nor fetches data by itself:
  // the handlers below must set the drag status, request the data and finish the drag.
  gtk_drag_dest_set(m_toplevel, static_cast<GtkDestDefaults>(0), &uri_list, 1, GDK_ACTION_COPY);
  m_handlers.push_back(g_signal_connect(m_toplevel, "drag-motion", G_CALLBACK(&FileDropTarget::on_motion), this));
  m_handlers.push_back(g_signal_connect(m_toplevel, "drag-leave", G_CALLBACK(&FileDropTarget::on_leave), this));
  m_handlers.push_back(g_signal_connect(m_toplevel, "drag-drop", G_CALLBACK(&FileDropTarget::on_drop), this));
  m_handlers.push_back(g_signal_connect(m_toplevel, "drag-data-received", G_CALLBACK(&FileDropTarget::on_data), this));
}

FileDropTarget::~FileDropTarget() {
  // A waiting idle leave holds a raw pointer to this object, as the signal handlers do, so all of
  // them must be gone before it is.
  if (m_leave_source) g_source_remove(m_leave_source);
  for (gulong id : m_handlers) g_signal_handler_disconnect(m_toplevel, id);
  gtk_drag_dest_unset(m_toplevel);
}

PhysicalPosition FileDropTarget::to_view(gint x, gint y) const {
  gint vx = x;
  gint vy = y;
  // If the translation fails, GTK stores nothing and the window coordinates are used as they are.
  gtk_widget_translate_coordinates(m_toplevel, m_view, x, y, &vx, &vy);
  const int scale = gtk_widget_get_scale_factor(m_view);
  // Logical to physical pixels: with the view 30 below the window's top, (100, 80) becomes (100,
  // 50) in the view and (200, 100) at scale 2.
  return {static_cast<std::int32_t>(std::lround(vx * static_cast<double>(scale))),
          static_cast<std::int32_t>(std::lround(vy * static_cast<double>(scale)))};
}

void FileDropTarget::report(const FileDragEvent& event) {
  if (m_handler) m_handler(event);
}

void FileDropTarget::reset() {
  m_in_drag = false;
  m_entered = false;
  m_dropping = false;
}

gboolean FileDropTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer data) {
  auto* self = static_cast<FileDropTarget*>(data);
  if (self->m_leave_source) {
    // A leave followed at once by a motion is GTK moving between child windows, not a leave.
    g_source_remove(self->m_leave_source);
    self->m_leave_source = 0;
  }
  self->m_position = self->to_view(x, y);
  if (!self->m_in_drag) {
    self->m_in_drag = true;
    // The paths arrive in drag-data-received, which reports the enter.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else if (self->m_entered) {
    self->report({FileDragEvent::Kind::over, {}, self->m_position});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDropTarget::on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* self = static_cast<FileDropTarget*>(data);
  // GTK sends a leave right before a drop as well; wait to see which one this is.
  if (!self->m_leave_source) self->m_leave_source = g_idle_add(&FileDropTarget::on_idle_leave, self);
}

gboolean FileDropTarget::on_idle_leave(gpointer data) {
  auto* self = static_cast<FileDropTarget*>(data);
  self->m_leave_source = 0;
  // The drop's data is still to come; on_data() needs the flags as they are and resets them
  // itself.
  if (self->m_dropping) return G_SOURCE_REMOVE;
  // Saved before reset() clears it: a drag whose enter was not reported gets no leave either.
  const bool entered = self->m_entered;
  self->reset();
  if (entered) self->report({FileDragEvent::Kind::leave, {}, {}});
  return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer data) {
  auto* self = static_cast<FileDropTarget*>(data);
  self->m_dropping = true;
  self->m_position = self->to_view(x, y);
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void FileDropTarget::on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                             guint time, gpointer data) {
  auto* self = static_cast<FileDropTarget*>(data);
  std::vector<std::string> paths = dropped_paths(selection);
  if (self->m_dropping) {
    // The FALSE tells the source not to delete its data, as the drop only copies.
    gtk_drag_finish(context, TRUE, FALSE, time);
    const PhysicalPosition position = self->m_position;
    const bool entered = self->m_entered;
    // Done before the handler is called, so a handler that lets new drag events in finds the
    // target ready for them.
    self->reset();
    // A quick drop can come before the enter was reported. The handler still gets an enter first,
    // with the same paths and position.
    if (!entered) self->report({FileDragEvent::Kind::enter, paths, position});
    self->report({FileDragEvent::Kind::drop, std::move(paths), position});
    return;
  }
  // A reply that arrives after a leave has reset the flags is ignored, as is another one after the
  // enter.
  if (self->m_in_drag && !self->m_entered) {
    self->m_entered = true;
    self->report({FileDragEvent::Kind::enter, std::move(paths), self->m_position});
  }
}

}  // namespace quillbox::host::detail
