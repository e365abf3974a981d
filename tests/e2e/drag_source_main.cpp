// SPDX-License-Identifier: MIT
// A small window at the top-left corner of the screen that offers the file given as argv[1]
// as a "text/uri-list" drag, the way a file manager does. Prints "drag-end" when a drag ends.
#include <gtk/gtk.h>

#include <cstdio>

#include "gtk/glib_owned.hpp"

namespace {

gchar* file_uri = nullptr;  // owned by main

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  gchar* uris[] = {file_uri, nullptr};
  gtk_selection_data_set_uris(selection, uris);
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) {
  std::printf("drag-end\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: %s <file> (needs a display)\n", argv[0]);
    return 2;
  }
  const quillbox::glib::text uri(g_filename_to_uri(argv[1], nullptr, nullptr));
  if (!uri) return 2;
  file_uri = uri.get();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("file"));
  gtk_container_add(GTK_CONTAINER(window), box);

  static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
