// SPDX-License-Identifier: MIT
#pragma once
// The windows a page opens with window.open or a blank-target navigation: each a plain window
// of the engine around a web view related to its opener. The engine gives a related view its
// opener's page configuration, user scripts and script-message handlers included, and the web
// context (with the host's schemes) is shared too; none of the host's scripts runs in a popup
// (see OwnViewGate), and the opener's host refuses everything that comes from one (see
// WebViewHost), so the popup's page finds nothing of the host. Its blank-target links open
// further popups, as in a browser.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace quillbox::host::detail {

// Thread: UI.
class PopupWindows {
 public:
  // Answers `opener`'s "create" signal from now on. `opener` must outlive this object or be
  // destroyed first; popups opened from popups are answered the same way.
  explicit PopupWindows(WebKitWebView* opener);
  // Destroys the popup windows that are still open.
  ~PopupWindows();
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;

 private:
  static GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data);
  static void on_ready_to_show(WebKitWebView* view, gpointer window);
  static void on_close(WebKitWebView* view, gpointer window);
  static void on_title(WebKitWebView* view, GParamSpec*, gpointer window);
  static void on_window_destroyed(GtkWidget* window, gpointer data);

  WebKitWebView* m_opener;
  gulong m_create_handler = 0;
  std::vector<GtkWidget*> m_windows;
};

}  // namespace quillbox::host::detail
