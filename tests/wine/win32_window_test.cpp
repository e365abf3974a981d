// SPDX-License-Identifier: MIT
// The Win32 window host on a real display (Wine's X11 driver under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/event_loop.hpp"
#include "host/window_geometry.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {
namespace {

WindowOptions main_options() {
  WindowOptions options;
  options.label = "main";
  options.title = "Quillbox window test \u00fc\u2713";
  options.width = 1280;
  options.height = 820;
  options.min_width = 1024;
  options.min_height = 700;
  options.center = true;
  return options;
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_window_system());
    auto created = WindowHost::create(loop, main_options());
    if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: " << created.error().text;
    ASSERT_TRUE(created) << created.error().text;
    window = std::move(*created);
    hwnd = static_cast<HWND>(window->native_handle());
    window->add_listener([this](const WindowEvent& event) { events.push_back(event); });
  }

  // Runs the loop until every message sent so far has been handled.
  void settle() {
    ASSERT_TRUE(loop.post([this] { (void)loop.post([this] { loop.quit(); }); }));
    loop_run_count++;
  }

  template <class Event>
  std::vector<Event> seen() const {
    std::vector<Event> found;
    for (const auto& event : events)
      if (const auto* e = std::get_if<Event>(&event)) found.push_back(*e);
    return found;
  }

  EventLoop loop;
  std::unique_ptr<WindowHost> window;
  HWND hwnd = nullptr;
  std::vector<WindowEvent> events;
  int loop_run_count = 0;
};

TEST_F(Win32Window, OpensWithTheInnerSizeCentredOnThePrimaryWorkArea) {
  const double scale = window->scale_factor();
  EXPECT_EQ(scale, GetDpiForWindow(hwnd) / 96.0);
  EXPECT_EQ(window->inner_size(), (PhysicalSize{to_physical(1280, scale), to_physical(820, scale)}));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(window->title(), "Quillbox window test \u00fc\u2713");

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
  RECT frame{};
  ASSERT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE));
  const RECT& area = monitor.rcWork;
  const int width = to_physical(1280, scale) + frame.right - frame.left;
  const int height = to_physical(820, scale) - frame.top;  // the bottom border does not count
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  EXPECT_EQ(outer.left, area.left + (area.right - area.left - width) / 2);
  EXPECT_EQ(outer.top, area.top + (area.bottom - area.top - height) / 2);

  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  for (const LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_CLIPSIBLINGS}) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(style & bit, bit);
  }
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // The product icon from the resources, big and small.
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  const PhysicalPosition client = window->inner_position();
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(client, (PhysicalPosition{origin.x, origin.y}));
}

TEST_F(Win32Window, MinimumTrackingSizeKeepsTheMinimumClientArea) {
  const double scale = window->scale_factor();
  RECT frame{};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  MINMAXINFO info{};
  info.ptMaxTrackSize = {5000, 4000};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, to_physical(1024, scale) + frame.right - frame.left);
  EXPECT_EQ(info.ptMinTrackSize.y, to_physical(700, scale) + frame.bottom - frame.top);
  // No maximum is configured.
  EXPECT_EQ(info.ptMaxTrackSize.x, 5000);
  EXPECT_EQ(info.ptMaxTrackSize.y, 4000);
}

TEST_F(Win32Window, ReportsResizeWithTheNewInnerSize) {
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + 100, outer.bottom - outer.top + 50,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  loop.run();
  const auto resized = seen<WindowResized>();
  ASSERT_FALSE(resized.empty());
  EXPECT_EQ(resized.back().inner_size, window->inner_size());
  const double scale = window->scale_factor();
  EXPECT_EQ(resized.back().inner_size, (PhysicalSize{to_physical(1280, scale) + 100, to_physical(820, scale) + 50}));
}

TEST_F(Win32Window, KeepsTheLogicalSizeWhenTheScaleFactorChanges) {
  ASSERT_EQ(window->scale_factor(), 1.0) << "the prefix runs at 96 DPI";
  // Small enough to stay within the screen at 150 %.
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left - 180, outer.bottom - outer.top - 120,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(window->inner_size(), (PhysicalSize{1100, 700}));
  // As the system reports a move to a monitor at 150 %: the window keeps 1100 × 700 logical.
  RECT suggested{10, 20, 10 + 1000, 20 + 700};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(window->scale_factor(), 1.5);
  EXPECT_EQ(window->inner_size(), (PhysicalSize{1650, 1050}));
  const auto changed = seen<WindowScaleFactorChanged>();
  ASSERT_EQ(changed.size(), 1U);
  EXPECT_EQ(changed[0].scale_factor, 1.5);
  EXPECT_EQ(changed[0].inner_size, (PhysicalSize{1650, 1050}));
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 20);

  // The minimum client area now arrives as 1536 × 1050.
  RECT frame{};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  MINMAXINFO info{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 1536 + frame.right - frame.left);
  EXPECT_EQ(info.ptMinTrackSize.y, 1050 + frame.bottom - frame.top);
}

TEST_F(Win32Window, CloseRequestAsksListenersThenTheGuard) {
  bool keep_open = true;
  int asked = 0;
  window->set_close_guard([&] {
    ++asked;
    return keep_open;
  });
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  settle();
  loop.run();
  EXPECT_EQ(seen<WindowCloseRequested>().size(), 1U);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(window->is_destroyed());
  EXPECT_TRUE(IsWindow(hwnd));

  keep_open = false;
  window->request_close();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(window->is_destroyed());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(seen<WindowCloseRequested>().size(), 2U);
  ASSERT_EQ(seen<WindowDestroyed>().size(), 1U);
  // Destroyed comes last.
  EXPECT_TRUE(std::holds_alternative<WindowDestroyed>(events.back()));
  EXPECT_EQ(window->native_handle(), nullptr);
}

TEST_F(Win32Window, AFailureInAListenerStopsTheLoop) {
  window->add_listener([](const WindowEvent& event) {
    if (std::holds_alternative<WindowCloseRequested>(event)) throw std::runtime_error("listener failed");
  });
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_THROW(loop.run(), std::runtime_error);
}

TEST(Win32WindowTheme, AForcedThemeIsKept) {
  ASSERT_TRUE(init_window_system());
  EventLoop loop;
  WindowOptions options = main_options();
  options.theme = Theme::dark;
  options.visible = false;
  auto created = WindowHost::create(loop, options);
  if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(created) << created.error().text;
  EXPECT_EQ((*created)->theme(), Theme::dark);
  EXPECT_FALSE(IsWindowVisible(static_cast<HWND>((*created)->native_handle())));
  // The system's own setting changing does not override it.
  SendMessageW(static_cast<HWND>((*created)->native_handle()), WM_SETTINGCHANGE, 0,
               reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ((*created)->theme(), Theme::dark);
}

}  // namespace
}  // namespace quillbox::host
