// SPDX-License-Identifier: MIT
// The GTK window host against a real X server (no window manager).
#include "gtk/host/native_window.hpp"
#include "host/window_host.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>
#include <vector>

#include "fake_settings_portal.hpp"
#include "host/application.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {
namespace {

using namespace std::chrono_literals;

// Lets GTK handle events until `condition` holds or `timeout` passes.
template <class Condition>
bool pump_until(Condition condition, std::chrono::milliseconds timeout = 10s) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait. The
  // condition is tested before the deadline, so one that already holds returns true without
  // handling events.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The opening size lies above the minimum in both directions, which leaves the resize test room to
// shrink the window before it reaches the limit. Several tests repeat these numbers, so change
// them together.
WindowOptions main_options() {
  WindowOptions options;
  options.label = "main";
  options.title = "Quillbox";
  options.width = 1280;
  options.height = 820;
  options.min_width = 1024;
  options.min_height = 700;
  options.center = true;
  return options;
}

// Tests here create a WindowHost directly on a bare event loop, without an Application. The loop
// is a fixture member and the windows are locals of the test body, so each window is gone before
// its loop.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!init_window_system()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  }
  EventLoop loop;
};

TEST_F(WindowHostTest, OpensWithItsSizeCentredOnTheWorkArea) {
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window) << window.error().text;
  WindowHost& host = **window;
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host::gtk::native_window(host))); }));

  EXPECT_EQ(host.title(), "Quillbox");
  EXPECT_EQ(host.label(), "main");
  EXPECT_EQ(host.scale_factor(), 1.0);
  EXPECT_EQ(host.inner_size(), (PhysicalSize{1280, 820}));

  GdkRectangle area{};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display need not have a primary monitor; the first one stands in then.
  gdk_monitor_get_workarea(monitor ? monitor : gdk_display_get_monitor(display, 0), &area);
  // Half of the space left over goes on each side. A work area of 1920 by 1080 at the origin gives
  // 320, 130.
  const PhysicalPosition expected{area.x + (area.width - 1280) / 2, area.y + (area.height - 820) / 2};
  // The position reaches the client through X events after mapping, so it is polled and not read
  // once.
  EXPECT_TRUE(pump_until([&] { return host.inner_position() == expected; }))
      << host.inner_position().x << "," << host.inner_position().y;
}

TEST_F(WindowHostTest, TakesTheIconItIsGiven) {
  WindowOptions options = main_options();
  WindowIcon icon{std::vector<std::uint8_t>(32 * 32 * 4), 32, 32};
  // The bytes differ between neighbouring channels, alpha included: the first pixel is 0, 7, 14,
  // 21. Swapped channels or colours multiplied by alpha would therefore show up in the comparison.
  for (std::size_t i = 0; i < icon.rgba.size(); ++i) icon.rgba[i] = static_cast<std::uint8_t>(i * 7);
  options.icon = icon;
  auto window = WindowHost::create(loop, options);
  ASSERT_TRUE(window) << window.error().text;
  GdkPixbuf* shown = gtk_window_get_icon(host::gtk::native_window(**window));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(gdk_pixbuf_get_width(shown), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(shown), 32);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(shown));
  // A pixbuf may pad its rows, so the stride can be larger than the 128 bytes of pixels. The rows
  // are compared one at a time for that reason.
  const int stride = gdk_pixbuf_get_rowstride(shown);
  const guchar* pixels = gdk_pixbuf_read_pixels(shown);
  for (std::size_t row = 0; row < 32; ++row) {
    ASSERT_EQ(std::memcmp(pixels + row * static_cast<std::size_t>(stride), icon.rgba.data() + row * 32 * 4, 32 * 4), 0)
        << row;
  }
}

TEST_F(WindowHostTest, CannotBeMadeSmallerThanItsMinimum) {
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  std::vector<PhysicalSize> resized;
  host.add_listener([&](const WindowEvent& event) {
    if (const auto* r = std::get_if<WindowResized>(&event)) resized.push_back(r->inner_size);
  });
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host::gtk::native_window(host))); }));

  // A permitted size comes first. It proves that resizing works and reports, and it leaves
  // `resized` non-empty, which the `back()` in the next wait relies on.
  gtk_window_resize(host::gtk::native_window(host), 1100, 750);
  ASSERT_TRUE(pump_until([&] { return !resized.empty() && resized.back() == PhysicalSize{1100, 750}; }));
  // Both dimensions are below the minimum, so both must be raised: 200 to 1024 and 150 to 700.
  gtk_window_resize(host::gtk::native_window(host), 200, 150);
  EXPECT_TRUE(pump_until([&] { return resized.back() == PhysicalSize{1024, 700}; }));
  // Gives a late resize the time to arrive, so the last check sees the size that the window
  // settles on.
  pump_until([] { return false; }, 200ms);
  EXPECT_EQ(host.inner_size(), (PhysicalSize{1024, 700}));
}

TEST_F(WindowHostTest, CloseGuardKeepsTheWindowOpenAfterListenersHeardTheRequest) {
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  std::vector<std::string> seen;
  host.add_listener([&](const WindowEvent& event) {
    if (std::holds_alternative<WindowCloseRequested>(event)) seen.push_back("close requested");
    if (std::holds_alternative<WindowDestroyed>(event)) seen.push_back("destroyed");
  });
  bool keep_open = true;
  // Returning true from the guard keeps the window open. The flag is captured by reference, so the
  // test can change the answer between two requests.
  host.set_close_guard([&] {
    seen.push_back("guard");
    return keep_open;
  });

  host.request_close();
  EXPECT_FALSE(host.is_destroyed());
  EXPECT_EQ(seen, (std::vector<std::string>{"close requested", "guard"}));

  keep_open = false;
  host.request_close();
  EXPECT_TRUE(host.is_destroyed());
  // A refused request leaves nothing behind: the second one goes through listeners and guard
  // again, and the destroyed event follows only after the guard has agreed.
  EXPECT_EQ(seen, (std::vector<std::string>{"close requested", "guard", "close requested", "guard", "destroyed"}));
  // The native window is null once the host is destroyed, although the host object itself can
  // still be asked.
  EXPECT_EQ(host::gtk::native_window(host), nullptr);
}

TEST_F(WindowHostTest, DeleteEventFromTheWindowSystemIsACloseRequest) {
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  bool destroyed = false;
  // The flag is accumulated, so an event that follows the destruction cannot clear it again.
  host.add_listener([&](const WindowEvent& event) { destroyed |= std::holds_alternative<WindowDestroyed>(event); });
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host::gtk::native_window(host))); }));

  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // Freeing the event drops a reference to its window, so the event needs one of its own; without
  // it the window would lose a reference that GTK still holds.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(host::gtk::native_window(host)))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(host.is_destroyed());
}

TEST_F(WindowHostTest, ListenerFailureIsHandedToTheLoop) {
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  host.add_listener([](const WindowEvent& event) {
    if (std::holds_alternative<WindowDestroyed>(event)) throw std::runtime_error("listener broke");
  });
  // Destroying from a posted task makes the listener throw while the loop is running. Nothing here
  // calls `quit`, so the failure itself has to end `run`.
  ASSERT_TRUE(loop.post([&] { host.destroy(); }));
  EXPECT_THROW(loop.run(), std::runtime_error);
}

TEST_F(WindowHostTest, FollowsTheDesktopThemeAndReportsChanges) {
  GtkSettings* settings = gtk_settings_get_default();
  // These settings are shared by the whole process, so both are put into a known light state
  // before the window reads them.
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita", nullptr);
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  EXPECT_EQ(host.theme(), Theme::light);
  std::vector<Theme> changes;
  host.add_listener([&](const WindowEvent& event) {
    if (const auto* t = std::get_if<WindowThemeChanged>(&event)) changes.push_back(t->theme);
  });

  // Either a dark theme name or the dark preference is enough for dark. Of the four changes the
  // first turns the theme dark and the last, with neither left, turns it light, so two events are
  // expected. They are checked without pumping, as GTK reports setting changes at once.
  g_object_set(settings, "gtk-theme-name", "Adwaita-dark", nullptr);
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);  // still dark: no event
  g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);                // still dark
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  EXPECT_EQ(changes, (std::vector<Theme>{Theme::dark, Theme::light}));
  EXPECT_EQ(host.theme(), Theme::light);
}

TEST_F(WindowHostTest, TheSettingsPortalPreferenceWinsAndIsFollowed) {
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita", nullptr);
  // The portal has to answer before the window is created. GTK's settings say light at this point,
  // so a dark start shows that the portal was asked and took precedence.
  FakeSettingsPortal portal(1);  // prefer dark
  if (!portal.ok()) GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
  auto window = WindowHost::create(loop, main_options());
  ASSERT_TRUE(window);
  WindowHost& host = **window;
  EXPECT_EQ(host.theme(), Theme::dark);
  std::vector<Theme> changes;
  host.add_listener([&](const WindowEvent& event) {
    if (const auto* t = std::get_if<WindowThemeChanged>(&event)) changes.push_back(t->theme);
  });

  portal.change_color_scheme(2);  // prefer light
  // The portal's signal comes over D-Bus and is delivered by the main loop, so it must be pumped
  // for, unlike a change of GTK's settings.
  EXPECT_TRUE(pump_until([&] { return changes == std::vector<Theme>{Theme::light}; }));
  // With no preference, GTK's own settings decide again.
  g_object_set(settings, "gtk-theme-name", "Adwaita-dark", nullptr);
  // The dark theme name alone would now mean dark, but the portal's light preference still decides
  // and no event is sent. Withdrawing that preference below lets the name take effect.
  EXPECT_EQ(changes, std::vector<Theme>{Theme::light});
  portal.change_color_scheme(0);
  EXPECT_TRUE(pump_until([&] { return changes == std::vector<Theme>{Theme::light, Theme::dark}; }));
  // Puts the shared theme name back, so later tests in this process do not start dark.
  g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
}

TEST(ApplicationWindows, LabelsAreUnique) {
  auto app = Application::create();
  if (!app) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The application keeps the window, so the label stays taken although the result is dropped
  // here.
  ASSERT_TRUE((*app)->create_window(main_options()));
  auto again = (*app)->create_window(main_options());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "a window with label `main` already exists");
  EXPECT_EQ((*app)->window_labels(), (std::vector<std::string>{"main"}));
  EXPECT_NE((*app)->window("main"), nullptr);
  // An unknown label gives a null pointer, so callers have to check before they use the window.
  EXPECT_EQ((*app)->window("other"), nullptr);
}

}  // namespace
}  // namespace quillbox::host
