// SPDX-License-Identifier: MIT
// The window and menu services against real GTK windows on an X server, compared with what
// X11 itself reports.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "host/application.hpp"
#include "host/services/host_window_backend.hpp"
#include "host/services/menu_service.hpp"
#include "host/services/window_service.hpp"
#include "services_harness.hpp"

namespace quillbox::host::services {
namespace {

using namespace std::chrono_literals;
using testing::ServiceHarness;

template <class Condition>
bool pump_until(Condition condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds succeeds whatever the
  // timeout.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration does not block, since a blocking one could wait past the deadline when no
    // event arrives. It returns false when it dispatched nothing, and only then does the loop
    // sleep, which avoids spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Tasks run at once: the test itself is the UI thread.
result<void> run_here(std::function<void()> task) {
  task();
  return {};
}

class GtkServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Application::create();
    // The macro returns from SetUp and the test body is not run, so the null widget and backend
    // are never used.
    if (!created) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    application = std::move(*created);
    WindowOptions options;
    options.label = "main";
    options.title = "Quillbox";
    options.width = 640;
    options.height = 480;
    auto window = application->create_window(options);
    ASSERT_TRUE(window) << window.error().text;
    widget = static_cast<GtkWidget*>((*window)->native_handle());
    // The GDK window and its X11 geometry are read straight away by the tests, so the widget has
    // to be on the display first.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(widget); }));
    backend = make_host_window_backend(*application);
    harness.add(std::make_shared<WindowService>(backend, &run_here));
  }

  // Members are destroyed in reverse order: the harness with its services goes first, then the
  // backend, and last the application that the backend was made from.
  std::unique_ptr<Application> application;
  GtkWidget* widget = nullptr;
  std::shared_ptr<WindowBackend> backend;
  ServiceHarness harness;
};

TEST_F(GtkServicesTest, GeometryMatchesX11) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk));
  const Window xid = GDK_WINDOW_XID(gdk);
  XWindowAttributes attributes{};
  // Xlib returns zero here on failure, unlike calls where zero means success.
  ASSERT_NE(XGetWindowAttributes(display, xid, &attributes), 0);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame. Translating the point (0, 0) to the root window gives the position on the screen.
  XTranslateCoordinates(display, xid, attributes.root, 0, 0, &root_x, &root_y, &child);

  const auto size = harness.call("plugin:window|inner_size", {{"label", "main"}});
  ASSERT_TRUE(size.ok) << size.error();
  EXPECT_EQ(size.value, (nlohmann::json{{"width", attributes.width}, {"height", attributes.height}}));
  const auto position = harness.call("plugin:window|inner_position", {{"label", "main"}});
  EXPECT_EQ(position.value, (nlohmann::json{{"x", root_x}, {"y", root_y}}));
  const auto outer = harness.call("plugin:window|outer_size", {{"label", "main"}});
  // The frame depends on the window manager, and without one there may be none, so only a lower
  // bound can be checked.
  EXPECT_GE(outer.value["width"].get<int>(), attributes.width);
  EXPECT_EQ(harness.call("plugin:window|title", {{"label", "main"}}).value, "Quillbox");
  EXPECT_EQ(harness.call("plugin:window|is_visible", {{"label", "main"}}).value, true);
  EXPECT_EQ(harness.call("plugin:window|get_all_windows").value, (nlohmann::json{"main"}));

  Screen* screen = DefaultScreenOfDisplay(display);
  const auto primary = harness.call("plugin:window|primary_monitor");
  ASSERT_TRUE(primary.ok);
  // These macros measure the whole X screen, so the comparison expects a display whose single
  // monitor fills it.
  EXPECT_EQ(primary.value["size"], (nlohmann::json{{"width", WidthOfScreen(screen)}, {"height", HeightOfScreen(screen)}}));
  EXPECT_EQ(harness.call("plugin:window|current_monitor", {{"label", "main"}}).value, primary.value);
}

TEST_F(GtkServicesTest, WindowMenuBarHoldsTheItems) {
  GtkWidget* content = gtk_label_new("page");
  // The page goes in before the menu is set, so the service finds a window that already has its
  // child. A GtkWindow holds only one child, so bar and page must end up sharing a box.
  gtk_container_add(GTK_CONTAINER(widget), content);
  auto tables = std::make_shared<bridge::ResourceTables>();
  harness.add(std::make_shared<MenuService>(MenuServiceOptions{
      .tables = tables, .native = make_native_menus(*application), .post_to_ui = &run_here, .on_menu_event = {}}));
  const auto menu = harness.call("plugin:menu|create_default");
  ASSERT_TRUE(menu.ok) << menu.error();
  // The reply to create_default is an array whose first element is the resource id.
  ASSERT_TRUE(harness.call("plugin:menu|set_as_window_menu", {{"rid", menu.value[0]}, {"kind", "Menu"}}).ok);

  GtkWidget* box = gtk_bin_get_child(GTK_BIN(widget));
  ASSERT_TRUE(GTK_IS_BOX(box));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  ASSERT_EQ(g_list_length(children), 2U);
  EXPECT_TRUE(GTK_IS_MENU_BAR(children->data));
  EXPECT_EQ(children->next->data, content);  // the page keeps its place under the bar
  GList* entries = gtk_container_get_children(GTK_CONTAINER(children->data));
  ASSERT_EQ(g_list_length(entries), 4U);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(entries->next->data)), "Edit");
  // The lists belong to the caller but the widgets in them do not, so only the lists are freed.
  g_list_free(entries);
  g_list_free(children);
}

}  // namespace
}  // namespace quillbox::host::services
