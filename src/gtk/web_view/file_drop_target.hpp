// SPDX-License-Identifier: MIT
#pragma once
// Takes file drops away from the web view: the window becomes the drop target, the page never
// sees (or navigates to) the dropped files, and the drag is reported to a handler instead.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "host/web_view_options.hpp"

namespace quillbox::host::detail {

// Thread: UI. Both widgets must outlive the target; it disconnects itself when destroyed.
class FileDropTarget {
 public:
  FileDropTarget(GtkWidget* toplevel, GtkWidget* view, FileDragHandler handler);
  ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data);
  static void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data);
  static gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data);
  static void on_data(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint info,
                      guint time, gpointer data);
  static gboolean on_idle_leave(gpointer data);

  PhysicalPosition to_view(gint x, gint y) const;
  void report(const FileDragEvent& event);
  void reset();

  GtkWidget* m_toplevel;
  GtkWidget* m_view;
  FileDragHandler m_handler;
  std::vector<gulong> m_handlers;
  guint m_leave_source = 0;
  bool m_in_drag = false;
  bool m_entered = false;
  bool m_dropping = false;
  PhysicalPosition m_position;
};

}  // namespace quillbox::host::detail
