// SPDX-License-Identifier: MIT
// The floor of "window mapped": a GTK window of the `main` window's size with nothing in it, no
// web view and no page. Built twice: `window_alone` is linked against the web engine as well, so
// that it loads the engine's libraries at start as every program that shows a web view does;
// `window_alone_gtk` is GTK alone. The start-up benchmark measures Quillbox's first mapped window
// against both. Prints nothing; quits when the window is closed.
#include <gtk/gtk.h>
#ifdef WITH_ENGINE
#include <webkit2/webkit2.h>
#endif

static void on_destroy(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
#ifdef WITH_ENGINE
  // One call into the engine, so that the linker keeps it.
  (void)webkit_get_major_version();
#endif
  gtk_main_quit();
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("cannot open display\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Window alone");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
