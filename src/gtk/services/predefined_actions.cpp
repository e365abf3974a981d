// SPDX-License-Identifier: MIT
#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "app/services/predefined_actions.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

namespace quillbox::app::services {
namespace {

// Carries out the menu items that the shell handles itself: editing commands, window state
// changes, closing, quitting and the about dialog. run_predefined_item() only copies its arguments
// into an idle task; run_now() then looks the window up by label and acts, or does nothing when
// the window has gone. Editing items go to the window's web view, or to the focused widget when no
// view is found. This function decides that split: null means "not an editing command", so a new
// editing item has to be added here to take that path.
const char* webkit_command(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::copy: return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedItem::cut: return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedItem::paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedItem::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case PredefinedItem::undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedItem::redo: return WEBKIT_EDITING_COMMAND_REDO;
    default: return nullptr;
  }
}

// Outside a web view (a text field of the shell's own), the widget's own clipboard signals.
void edit_focus_widget(GtkWindow* window, PredefinedItem item) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus) return;
  const char* signal = nullptr;
  switch (item) {
    case PredefinedItem::copy: signal = "copy-clipboard"; break;
    case PredefinedItem::cut: signal = "cut-clipboard"; break;
    case PredefinedItem::paste: signal = "paste-clipboard"; break;
    // Undo and redo have no signal here, so outside a web view they do nothing.
    default: break;
  }
  if (item == PredefinedItem::select_all && GTK_IS_EDITABLE(focus)) {
    // An end of -1 means the end of the text, so the whole field is selected. A focused widget
    // that is not a GtkEditable ignores the command.
    gtk_editable_select_region(GTK_EDITABLE(focus), 0, -1);
  } else if (signal && g_signal_lookup(signal, G_OBJECT_TYPE(focus)) != 0) {
    // Reached only when the widget's type has the signal. A focused button, for example, has no
    // "copy-clipboard", and emitting it by name there would log a warning.
    g_signal_emit_by_name(focus, signal);
  }
}

void show_about(GtkWindow* window, const AboutInfo& about) {
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* box = GTK_ABOUT_DIALOG(dialog);
  // Empty fields are skipped, which leaves GTK's own defaults in place instead of overwriting them
  // with empty text.
  if (!about.name.empty()) gtk_about_dialog_set_program_name(box, about.name.c_str());
  if (!about.version.empty()) gtk_about_dialog_set_version(box, about.version.c_str());
  if (!about.copyright.empty()) gtk_about_dialog_set_copyright(box, about.copyright.c_str());
  if (!about.comments.empty()) gtk_about_dialog_set_comments(box, about.comments.c_str());
  if (!about.license.empty()) gtk_about_dialog_set_license(box, about.license.c_str());
  if (!about.website.empty()) gtk_about_dialog_set_website(box, about.website.c_str());
  if (!about.authors.empty()) {
    // Borrows the strings from about and must end with a null pointer. GTK copies the array, so it
    // may go at the end of this block.
    std::vector<const char*> authors;
    for (const std::string& author : about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(box, authors.data());
  }
  if (const glib::list icons{gtk_window_get_icon_list(window)}) {
    // The last icon of the window's list becomes the logo; with no icons the list is null and the
    // logo is left alone.
    gtk_about_dialog_set_logo(box, GDK_PIXBUF(g_list_last(icons.get())->data));
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), window);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // Nothing waits for the dialog: it destroys itself on whatever response arrives, or goes with
  // its parent window.
  g_signal_connect(dialog, "response", G_CALLBACK(&gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void run_now(host::Application& application, const std::string& label, PredefinedItem item, const AboutInfo& about) {
  host::WindowHost* host = application.live_window(label);
  if (!host) return;
  GtkWindow* window = host::gtk::native_window(*host);
  if (const char* command = webkit_command(item)) {
    if (WebKitWebView* view = host::gtk::find_web_view(GTK_WIDGET(window))) {
      webkit_web_view_execute_editing_command(view, command);
    } else {
      edit_focus_widget(window, item);
    }
    return;
  }
  switch (item) {
    case PredefinedItem::minimize: gtk_window_iconify(window); break;
    case PredefinedItem::maximize:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else if (gtk_window_get_resizable(window)) {
        gtk_window_maximize(window);
      }
      break;
    case PredefinedItem::fullscreen: {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
      if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    }
    case PredefinedItem::close_window: host->request_close(); break;
    case PredefinedItem::quit:
      // The loop has ended already when this fails; the process is on its way out.
      (void)application.request_exit(0);
      break;
    case PredefinedItem::about: show_about(window, about); break;
    default: break;
  }
}

}  // namespace

void run_predefined_item(host::Application& application, std::string_view window_label, PredefinedItem item,
                         const AboutInfo& about) {
  struct Pending {
    host::Application* application;
    std::string label;
    PredefinedItem item;
    AboutInfo about;
  };
  // Later, not inside the menu's own signal: closing the window would destroy the very menu
  // bar that is still delivering the activation.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        const auto* pending = static_cast<const Pending*>(data);
        run_now(*pending->application, pending->label, pending->item, pending->about);
        return G_SOURCE_REMOVE;
      },
      new Pending{&application, std::string(window_label), item, about},
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

}  // namespace quillbox::app::services
