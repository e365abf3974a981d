// SPDX-License-Identifier: MIT
// The window and menu services against real GTK windows on an X server, compared with what
// X11 itself reports.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "host/application.hpp"
#include "host/application_windows.hpp"
#include "app/services/menu_service.hpp"
#include "app/services/webview_service.hpp"
#include "app/services/window_service.hpp"
#include "host/web_view_host.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using namespace std::chrono_literals;
using testing::ServiceHarness;

// The text of a menu item: its label, also when an icon sits before it.
std::string item_text(GtkWidget* item) {
  // A menu item holds one child: the label itself or, with an icon, a box around both. Any other
  // item, such as a separator with no child, ends as an empty string, because GTK's type checks
  // are false for null.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (GTK_IS_BOX(child)) {
    // The last child is taken, so a box that held something after its label would give no text.
    // The list is the caller's to free, while the widgets in it stay the container's.
    const glib::list parts(gtk_container_get_children(GTK_CONTAINER(child)));
    child = GTK_WIDGET(g_list_last(parts.get())->data);
  }
  return GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

// The item with `text` in a menu shell or its submenus, depth first.
GtkWidget* find_item(GtkWidget* shell, const std::string& text) {
  GtkWidget* found = nullptr;
  const glib::list children(gtk_container_get_children(GTK_CONTAINER(shell)));
  // The first match ends the walk at every level, so of two items with the same text the earlier
  // one in depth-first order is returned. The result is borrowed from the menu, and null when
  // nothing matches.
  for (GList* child = children.get(); child && !found; child = child->next) {
    auto* item = GTK_WIDGET(child->data);
    if (!GTK_IS_MENU_ITEM(item)) continue;
    // A matching item wins over its own submenu, which is then not searched. Looking for "Save"
    // from the bar passes "Edit", which differs, and goes down into its submenu.
    if (item_text(item) == text) {
      found = item;
    } else if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
      found = find_item(submenu, text);
    }
  }
  return found;
}

// Runs the default main context until `condition` holds, and returns false once `timeout` has
// passed. The condition is tested before the clock, so one that already holds succeeds without
// handling an event. A condition that is never true turns the call into a fixed wait during which
// GTK keeps working; its false result is then ignored.
template <class Condition>
bool pump_until(Condition condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration must not block: with no event pending, a blocking one could sleep past the
    // deadline. The short sleep comes only when nothing was dispatched, so a backlog of events is
    // worked off at full speed.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Tasks run at once: the test itself is the UI thread.
result<void> run_here(std::function<void()> task) {
  // The task has finished before the service gets its success back, so a test can look at its
  // effects right after the call.
  task();
  return {};
}

// Gives each test its own application, one mapped window labelled "main" and a harness with the
// window service. Menus and a web view are added by the tests that need them, through the helpers
// below.
class GtkServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = host::Application::create();
    // Skipping here also skips the test body, but TearDown still runs, so it has to cope with
    // members that were never filled.
    if (!created) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    application = std::move(*created);
    host::WindowOptions options;
    options.label = "main";
    options.title = "Quillbox";
    options.width = 640;
    options.height = 480;
    auto window = application->create_window(options);
    ASSERT_TRUE(window) << window.error().text;
    widget = GTK_WIDGET(host::gtk::native_window(**window));
    // A GTK window has an X window to ask about only once it is realized, and mapping implies
    // that. The tests take `gtk_widget_get_window(widget)` for granted from here on.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(widget); }));
    backend = std::make_shared<host::ApplicationWindows>(*application);
    harness.add(std::make_shared<WindowService>(backend, &run_here));
  }

  // The menu service over the real window, with the page events it reports.
  void add_menus() {
    // Each menu event's id is appended to `menu_events`, in order of arrival; the callback's first
    // argument is dropped. The callback holds `this`, so the service must not outlive the fixture,
    // which owns it through the harness.
    harness.add(std::make_shared<MenuService>(MenuServiceOptions{
        .tables = std::make_shared<bridge::ResourceTables>(),
        .native = make_native_menus(*application),
        .post_to_ui = &run_here,
        .on_menu_event = [this](const std::string&, const std::string& id) { menu_events.push_back(id); },
        .about = AboutInfo{.name = "Quillbox",
                           .version = "1.0.1",
                           .copyright = {},
                           .comments = {},
                           .license = {},
                           .website = {},
                           .authors = {}}}));
  }

  // A real web view in the window, showing `url` once this returns.
  void add_web_view(const std::string& url) {
    // The process id keeps test programs running side by side out of each other's data. The path
    // is stored before the view is created, so TearDown removes the directory even when creation
    // fails.
    data_dir = std::filesystem::temp_directory_path() / ("quillbox-services-gtk-" + std::to_string(::getpid()));
    host::WebViewOptions options;
    options.label = "main";
    options.url = url;
    options.data_directory = data_dir;
    auto created = host::WebViewHost::create(application->loop(), *application->window("main"), std::move(options));
    ASSERT_TRUE(created) << created.error().text;
    web_view = std::move(*created);
    view = host::gtk::find_web_view(widget);
    ASSERT_NE(view, nullptr);
    // Loading alone is not enough: the geometry test asks for the view's GdkWindow, which exists
    // only once the widget is realized.
    ASSERT_TRUE(
        pump_until([&] { return !webkit_web_view_is_loading(view) && gtk_widget_get_realized(GTK_WIDGET(view)); }));
  }

  // The view goes before its data directory is deleted, so the files do not vanish while it is
  // still in use. An empty path means that the test opened no web view.
  void TearDown() override {
    web_view.reset();
    if (!data_dir.empty()) std::filesystem::remove_all(data_dir);
  }

  // Null until the window's child is a box whose first child is a menu bar, so it can be polled
  // while the menu is still being put in place.
  GtkWidget* menu_bar() const {
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(widget));
    if (!GTK_IS_BOX(box)) return nullptr;
    const glib::list children(gtk_container_get_children(GTK_CONTAINER(box)));
    return children && GTK_IS_MENU_BAR(children->data) ? GTK_WIDGET(children->data) : nullptr;
  }

  // Members are destroyed in reverse order, so the harness with its services and the window
  // backend go before the application they were built on. Keep it declared ahead of them. `view`
  // and `widget` are borrowed pointers and free nothing.
  std::unique_ptr<host::Application> application;
  std::unique_ptr<host::WebViewHost> web_view;
  WebKitWebView* view = nullptr;
  std::filesystem::path data_dir;
  std::vector<std::string> menu_events;
  GtkWidget* widget = nullptr;
  std::shared_ptr<host::WindowSystem> backend;
  ServiceHarness harness;
};

TEST_F(GtkServicesTest, GeometryMatchesX11) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk));
  const Window xid = GDK_WINDOW_XID(gdk);
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(display, xid, &attributes), 0);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // The window's own origin is translated to root coordinates, since the x and y in `attributes`
  // are relative to the parent window, which can be a window manager's frame.
  XTranslateCoordinates(display, xid, attributes.root, 0, 0, &root_x, &root_y, &child);

  const auto size = harness.call("plugin:window|inner_size", {{"label", "main"}});
  ASSERT_TRUE(size.ok) << size.error();
  EXPECT_EQ(size.value, (nlohmann::json{{"width", attributes.width}, {"height", attributes.height}}));
  const auto position = harness.call("plugin:window|inner_position", {{"label", "main"}});
  EXPECT_EQ(position.value, (nlohmann::json{{"x", root_x}, {"y", root_y}}));
  const auto outer = harness.call("plugin:window|outer_size", {{"label", "main"}});
  // A frame may add to the width, so the outer size is only bounded from below.
  EXPECT_GE(outer.value["width"].get<int>(), attributes.width);
  EXPECT_EQ(harness.call("plugin:window|title", {{"label", "main"}}).value, "Quillbox");
  EXPECT_EQ(harness.call("plugin:window|is_visible", {{"label", "main"}}).value, true);
  // Braces around a single string make a JSON array of one element, so a list of labels is
  // expected here, not a bare string.
  EXPECT_EQ(harness.call("plugin:window|get_all_windows").value, (nlohmann::json{"main"}));

  Screen* screen = DefaultScreenOfDisplay(display);
  const auto primary = harness.call("plugin:window|primary_monitor");
  ASSERT_TRUE(primary.ok);
  // The monitor is compared with the whole X screen, which holds where a single monitor fills it,
  // as under a virtual X server. The window must then be on that same monitor.
  EXPECT_EQ(primary.value["size"],
            (nlohmann::json{{"width", WidthOfScreen(screen)}, {"height", HeightOfScreen(screen)}}));
  EXPECT_EQ(harness.call("plugin:window|current_monitor", {{"label", "main"}}).value, primary.value);
}

TEST_F(GtkServicesTest, WindowMenuBarHoldsTheItems) {
  GtkWidget* content = gtk_label_new("page");
  // A GtkWindow takes a single child. With the page already in that place, the bar can be added
  // only by moving the page into a box, which the checks below look for.
  gtk_container_add(GTK_CONTAINER(widget), content);
  add_menus();
  const auto menu = harness.call("plugin:menu|create_default");
  ASSERT_TRUE(menu.ok) << menu.error();
  // The first element of the creation reply is the menu's resource id, which later calls pass as
  // `rid`.
  ASSERT_TRUE(harness.call("plugin:menu|set_as_window_menu", {{"rid", menu.value[0]}, {"kind", "Menu"}}).ok);

  GtkWidget* box = gtk_bin_get_child(GTK_BIN(widget));
  ASSERT_TRUE(GTK_IS_BOX(box));
  const glib::list children(gtk_container_get_children(GTK_CONTAINER(box)));
  ASSERT_EQ(g_list_length(children.get()), 2U);
  EXPECT_TRUE(GTK_IS_MENU_BAR(children->data));
  EXPECT_EQ(children->next->data, content);  // the page keeps its place under the bar
  const glib::list entries(gtk_container_get_children(GTK_CONTAINER(children->data)));
  // The default menu has five top-level entries, and the second one is Edit.
  ASSERT_EQ(g_list_length(entries.get()), 5U);
  EXPECT_EQ(item_text(GTK_WIDGET(entries->next->data)), "Edit");
}

TEST_F(GtkServicesTest, WebViewGeometryMatchesX11UnderAMenuBar) {
  add_web_view("data:text/html,<p>page</p>");
  harness.add(std::make_shared<WebViewService>(backend, &run_here));
  add_menus();
  EXPECT_EQ(harness.call("plugin:webview|get_all_webviews").value,
            (nlohmann::json{{{"label", "main"}, {"windowLabel", "main"}}}));

  // X11's own view of the web view: its window, made native, inside the toplevel's.
  const auto x11_geometry = [&] {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view));
    // A widget without a window of its own reports its parent's. The X11 figures would then
    // describe the toplevel and the comparison would mean nothing.
    EXPECT_NE(gdk, gtk_widget_get_window(widget)) << "the web view draws into a window of its own";
    // GDK child windows can exist on the client side alone, with no X window behind them. This
    // gives the view one that the X calls below can name.
    EXPECT_TRUE(gdk_window_ensure_native(gdk));
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk));
    // Waits until the server has worked through the requests sent so far, so a resize still in the
    // queue is included in the answer.
    XSync(display, False);
    XWindowAttributes attributes{};
    EXPECT_NE(XGetWindowAttributes(display, GDK_WINDOW_XID(gdk), &attributes), 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, GDK_WINDOW_XID(gdk), GDK_WINDOW_XID(gtk_widget_get_window(widget)), 0, 0, &x, &y,
                          &child);
    return nlohmann::json{{"x", x}, {"y", y}, {"width", attributes.width}, {"height", attributes.height}};
  };
  const auto service_geometry = [&] {
    // The position is asked for without a label and the size with one; both must describe the
    // window's one web view.
    const auto position = harness.call("plugin:webview|webview_position");
    const auto size = harness.call("plugin:webview|webview_size", {{"label", "main"}});
    EXPECT_TRUE(position.ok && size.ok) << position.error() << size.error();
    return nlohmann::json{{"x", position.value["x"]},
                          {"y", position.value["y"]},
                          {"width", size.value["width"]},
                          {"height", size.value["height"]}};
  };
  // Read once, before the menu exists, and used again at the end: the bar must take its height
  // from the web view and leave the window's size alone. With a 480-pixel window and a bar of 25,
  // the view ends at y 25 with height 455.
  const auto inner = harness.call("plugin:window|inner_size", {{"label", "main"}}).value;
  const auto filling = service_geometry();
  EXPECT_EQ(filling, x11_geometry());
  EXPECT_EQ(filling, (nlohmann::json{{"x", 0}, {"y", 0}, {"width", inner["width"]}, {"height", inner["height"]}}));

  const auto menu = harness.call("plugin:menu|create_default");
  ASSERT_TRUE(harness.call("plugin:menu|set_as_window_menu", {{"rid", menu.value[0]}, {"kind", "Menu"}}).ok);
  // GTK gives a widget that has not been laid out a height of 1, so more than 1 means that the bar
  // has its real size. The view must also have shrunk, or its old geometry would be compared.
  ASSERT_TRUE(pump_until([&] {
    return menu_bar() && gtk_widget_get_allocated_height(menu_bar()) > 1 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(view)) < gtk_widget_get_allocated_height(widget);
  }));
  pump_until([] { return false; }, 200ms);  // let the X server catch up with the new layout
  const auto under_bar = service_geometry();
  EXPECT_EQ(under_bar, x11_geometry());
  EXPECT_EQ(under_bar["x"], 0);
  EXPECT_EQ(under_bar["y"], gtk_widget_get_allocated_height(menu_bar()));
  EXPECT_EQ(under_bar["height"].get<int>() + under_bar["y"].get<int>(), inner["height"].get<int>());
}

TEST_F(GtkServicesTest, MenuItemsActNatively) {
  add_web_view("data:text/html,<p id=t>hello menu</p>");
  add_menus();
  // Four by four pixels of four bytes each, 64 values in all.
  const auto icon = nlohmann::json{{"rgba", std::vector<int>(4 * 4 * 4, 200)}, {"width", 4}, {"height", 4}};
  // A braced list made up only of pairs that start with a string becomes a JSON object, any other
  // an array, so one brace pair more or less changes the request's shape. Save is the one item
  // with an id, and so the one whose event the page can be told about.
  const auto menu = harness.call(
      "plugin:menu|new", {{"kind", "Menu"},
                          {"options",
                           {{"items",
                             {{{"text", "Edit"},
                               {"items",
                                {{{"item", "SelectAll"}},
                                 {{"item", "Copy"}},
                                 {{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}, {"icon", icon}},
                                 {{"item", "About"}},
                                 {{"item", "CloseWindow"}}}}}}}}}});
  ASSERT_TRUE(menu.ok) << menu.error();
  ASSERT_TRUE(harness.call("plugin:menu|set_as_window_menu", {{"rid", menu.value[0]}, {"kind", "Menu"}}).ok);
  GtkWidget* bar = menu_bar();
  ASSERT_NE(bar, nullptr);

  // The icon sits before the text, at the menu's 16 pixels.
  GtkWidget* save = find_item(bar, "Save");
  ASSERT_NE(save, nullptr);
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(save));
  ASSERT_TRUE(GTK_IS_BOX(box));
  const glib::list parts(gtk_container_get_children(GTK_CONTAINER(box)));
  ASSERT_TRUE(GTK_IS_IMAGE(parts->data));
  cairo_surface_t* surface = nullptr;
  // Reading the property hands over a reference of its own, which is why the surface is destroyed
  // after the check.
  g_object_get(parts->data, "surface", &surface, nullptr);
  ASSERT_NE(surface, nullptr);
  // The surface is measured in device pixels: 16 at scale 1, 32 at scale 2. Either way the 4-pixel
  // source has been enlarged.
  EXPECT_EQ(cairo_image_surface_get_width(surface), 16 * gtk_widget_get_scale_factor(widget));
  cairo_surface_destroy(surface);

  // A page item's accelerator is bound and reported as the page's menu event; the editing
  // items' shortcuts are only shown, so the keys stay with the web view.
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(widget), GDK_KEY_s, GDK_CONTROL_MASK));
  EXPECT_EQ(menu_events, (std::vector<std::string>{"save"}));
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(widget), GDK_KEY_c, GDK_CONTROL_MASK));
  guint key = 0;
  GdkModifierType modifiers{};
  GtkWidget* copy = find_item(bar, "Copy");
  ASSERT_NE(copy, nullptr);
  // Reads the key that the label displays, which is separate from what the window's accelerator
  // groups bind.
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(copy))), &key, &modifiers);
  EXPECT_EQ(key, GDK_KEY_c);
  EXPECT_EQ(modifiers, GDK_CONTROL_MASK);

  // Select All and Copy run the web view's own editing commands: the page text reaches the
  // clipboard. No page event is sent for them.
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // A known text replaces whatever the clipboard held, so leftovers from elsewhere cannot pass for
  // the copied page.
  gtk_clipboard_set_text(clipboard, "before", -1);
  gtk_menu_item_activate(GTK_MENU_ITEM(find_item(bar, "Select All")));
  // The selection is made in WebKit's web process and gives the test nothing to poll, so it gets a
  // fixed time before Copy depends on it.
  pump_until([] { return false; }, 300ms);
  gtk_menu_item_activate(GTK_MENU_ITEM(copy));
  std::string copied;
  ASSERT_TRUE(pump_until([&] {
    // Asks the clipboard's owner and runs the main loop while waiting. Null means that no text was
    // available yet; it counts as empty and the next round asks again.
    const glib::text text(gtk_clipboard_wait_for_text(clipboard));
    copied = text ? text.get() : "";
    return copied.find("hello menu") != std::string::npos;
  })) << copied;
  EXPECT_EQ(menu_events.size(), 1U);

  // About opens the shell's About box over the window.
  gtk_menu_item_activate(GTK_MENU_ITEM(find_item(bar, "About Quillbox")));
  GtkWidget* about = nullptr;
  ASSERT_TRUE(pump_until([&] {
    // The dialog is not returned by the menu, so it is searched for among all the toplevel windows
    // of the process, by type and visibility.
    const glib::list toplevels(gtk_window_list_toplevels());
    for (GList* at = toplevels.get(); at; at = at->next) {
      if (GTK_IS_ABOUT_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) about = GTK_WIDGET(at->data);
    }
    return about != nullptr;
  }));
  EXPECT_STREQ(gtk_about_dialog_get_program_name(GTK_ABOUT_DIALOG(about)), "Quillbox");
  EXPECT_STREQ(gtk_about_dialog_get_version(GTK_ABOUT_DIALOG(about)), "1.0.1");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(about)), GTK_WINDOW(widget));
  gtk_widget_destroy(about);

  // Close Window asks the window to close, as its close box would.
  gtk_menu_item_activate(GTK_MENU_ITEM(find_item(bar, "Close Window")));
  // The window is looked up by label on each round, not through `widget`, which may no longer be
  // valid once the window has closed.
  EXPECT_TRUE(pump_until([&] { return application->window("main")->is_destroyed(); }));
}

}  // namespace
}  // namespace quillbox::app::services
