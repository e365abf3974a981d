// SPDX-License-Identifier: MIT
// The Win32 window host on a real display (Wine's X11 driver under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/host/native_window.hpp"
#include "app/window_icon.hpp"
#include "host/event_loop.hpp"
#include "host/window_geometry.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {
namespace {

// Drives WindowHost with real windows and compares what the host reports with what Win32 reports
// for the same handle. The fixture opens one window per test from these options and records the
// events it receives; tests that need other options or a failing creation build their own loop and
// window. init_window_system() comes before each creation. Messages sent with SendMessageW are
// handled before the call returns, while posted ones wait for loop.run(), which settle() arranges
// to end.
WindowOptions main_options() {
  WindowOptions options;
  options.label = "main";
  options.title = "Quillbox window test \u00fc\u2713";
  options.width = 1280;
  options.height = 820;
  options.min_width = 1024;
  options.min_height = 700;
  options.center = true;
  // As the program does: the context's icon.
  const app::RgbaImage icon = app::default_window_icon();
  options.icon = WindowIcon{icon.rgba, icon.width, icon.height};
  return options;
}

// Gives each test a fresh loop and window, so sizes, guards and recorded events never carry over
// from one test to the next.
class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_window_system());
    auto created = WindowHost::create(loop, main_options());
    // Failure to create counts as a skip only when DISPLAY is unset; with a display configured it
    // fails the test on the next line.
    if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: " << created.error().text;
    ASSERT_TRUE(created) << created.error().text;
    window = std::move(*created);
    hwnd = host::win32::native_window(*window);
    // Added after creation, so events delivered while the window was being created are not in the
    // list.
    window->add_listener([this](const WindowEvent& event) { events.push_back(event); });
  }

  // Runs the loop until every message sent so far has been handled.
  void settle() {
    // This only queues the stop; the caller must still call loop.run(). The quit is posted from
    // inside a first task, so it takes a second trip through the loop and leaves room for work
    // queued before that task ran.
    ASSERT_TRUE(loop.post([this] { (void)loop.post([this] { loop.quit(); }); }));
    loop_run_count++;
  }

  // Copies the recorded events of one type in order of arrival, so back() on the result is the
  // latest one.
  template <class Event>
  std::vector<Event> seen() const {
    std::vector<Event> found;
    for (const auto& event : events)
      if (const auto* e = std::get_if<Event>(&event)) found.push_back(*e);
    return found;
  }

  // Declared before window, so it is destroyed after it: the window is created on this loop and
  // must not outlive it.
  EventLoop loop;
  std::unique_ptr<WindowHost> window;
  HWND hwnd = nullptr;
  std::vector<WindowEvent> events;
  int loop_run_count = 0;
};

TEST_F(Win32Window, OpensWithTheInnerSizeCentredOnThePrimaryWorkArea) {
  const double scale = window->scale_factor();
  // 96 DPI is a scale of 1.0, so 144 DPI would give 1.5.
  EXPECT_EQ(scale, GetDpiForWindow(hwnd) / 96.0);
  EXPECT_EQ(window->inner_size(), (PhysicalSize{to_physical(1280, scale), to_physical(820, scale)}));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(window->title(), "Quillbox window test \u00fc\u2713");

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
  RECT frame{};
  // Starting from an empty rectangle, the result is the frame alone: left and top come out
  // negative, right and bottom positive. So right - left is the width of both side borders, and
  // -top is the caption with the top border.
  ASSERT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE));
  const RECT& area = monitor.rcWork;
  const int width = to_physical(1280, scale) + frame.right - frame.left;
  const int height = to_physical(820, scale) - frame.top;  // the bottom border does not count
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  // For a work area from 0 to 1920 and a width of 1296, left is (1920 - 1296) / 2 = 312.
  EXPECT_EQ(outer.left, area.left + (area.right - area.left - width) / 2);
  EXPECT_EQ(outer.top, area.top + (area.bottom - area.top - height) / 2);

  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  for (const LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_CLIPSIBLINGS}) {
    SCOPED_TRACE(bit);
    // Compared with the whole value because WS_CAPTION is made of two bits; a test for nonzero
    // would pass with only one of them set.
    EXPECT_EQ(style & bit, bit);
  }
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // The product icon from the resources, big and small.
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  const PhysicalPosition client = window->inner_position();
  POINT origin{0, 0};
  // Turns the client area's own origin into screen coordinates, the system's answer to what
  // inner_position() reports.
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(client, (PhysicalPosition{origin.x, origin.y}));
}

TEST_F(Win32Window, MinimumTrackingSizeKeepsTheMinimumClientArea) {
  const double scale = window->scale_factor();
  RECT frame{};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  MINMAXINFO info{};
  // Preset to recognisable values: if they come back unchanged, the handler has set no maximum.
  info.ptMaxTrackSize = {5000, 4000};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // Tracking sizes are those of the outer window, while the options give the client area, so the
  // frame is added after scaling.
  EXPECT_EQ(info.ptMinTrackSize.x, to_physical(1024, scale) + frame.right - frame.left);
  EXPECT_EQ(info.ptMinTrackSize.y, to_physical(700, scale) + frame.bottom - frame.top);
  // No maximum is configured.
  EXPECT_EQ(info.ptMaxTrackSize.x, 5000);
  EXPECT_EQ(info.ptMaxTrackSize.y, 4000);
}

TEST_F(Win32Window, ReportsResizeWithTheNewInnerSize) {
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  // SWP_NOMOVE makes the zero position ignored. The frame keeps its size, so 100 × 50 more outside
  // is 100 × 50 more inside.
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + 100, outer.bottom - outer.top + 50,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  loop.run();
  const auto resized = seen<WindowResized>();
  ASSERT_FALSE(resized.empty());
  // More than one resize may have been reported; only the last has to match the final size.
  EXPECT_EQ(resized.back().inner_size, window->inner_size());
  const double scale = window->scale_factor();
  EXPECT_EQ(resized.back().inner_size, (PhysicalSize{to_physical(1280, scale) + 100, to_physical(820, scale) + 50}));
}

TEST_F(Win32Window, KeepsTheLogicalSizeWhenTheScaleFactorChanges) {
  // The fixed pixel sizes below hold only at scale 1.0: 1280 - 180 = 1100 and 820 - 120 = 700.
  ASSERT_EQ(window->scale_factor(), 1.0) << "the prefix runs at 96 DPI";
  // Small enough to stay within the screen at 150 %.
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left - 180, outer.bottom - outer.top - 120,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(window->inner_size(), (PhysicalSize{1100, 700}));
  // As the system reports a move to a monitor at 150 %: the window keeps 1100 × 700 logical.
  RECT suggested{10, 20, 10 + 1000, 20 + 700};
  // Both halves of the wparam carry the new DPI: 144 / 96 = 1.5, so 1100 × 700 becomes 1650 ×
  // 1050. The suggested rectangle is only 1000 × 700, which shows that the host works out the size
  // itself and takes just the position from it.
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
  // A guard that returns true keeps the window open. Captured by reference, keep_open can be
  // flipped later without setting a new guard.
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
  // request_close() asks the guard and destroys the window before it returns, so no loop run is
  // needed here.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(window->is_destroyed());
  // The fixture's copy of the handle still has its old value, so the system can be asked about it
  // after the host has let go.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(seen<WindowCloseRequested>().size(), 2U);
  ASSERT_EQ(seen<WindowDestroyed>().size(), 1U);
  // Destroyed comes last.
  EXPECT_TRUE(std::holds_alternative<WindowDestroyed>(events.back()));
  EXPECT_EQ(host::win32::native_window(*window), nullptr);
}

TEST_F(Win32Window, AFailureInAListenerStopsTheLoop) {
  window->add_listener([](const WindowEvent& event) {
    if (std::holds_alternative<WindowCloseRequested>(event)) throw std::runtime_error("listener failed");
  });
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  // No settle() here: the exception itself has to end run(). It is thrown while a window message
  // is being handled and must still reach the caller of the loop.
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
  EXPECT_FALSE(IsWindowVisible(host::win32::native_window(**created)));
  // The system's own setting changing does not override it.
  SendMessageW(host::win32::native_window(**created), WM_SETTINGCHANGE, 0,
               reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  // The message was sent, not posted, so its handler has already run when the theme is read again.
  EXPECT_EQ((*created)->theme(), Theme::dark);
}

// The pixels of `icon`'s colour bitmap as RGBA, rows top to bottom; empty when it has none.
std::vector<std::uint8_t> icon_rgba(HICON icon, int& side) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  std::vector<std::uint8_t> rgba;
  BITMAP bitmap{};
  // A monochrome icon has no colour bitmap; the result then stays empty and side keeps the
  // caller's value.
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap)) {
    side = bitmap.bmWidth;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for rows from top to bottom; a positive one would deliver them bottom
    // up.
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // Pixels of 32 bits fill each row without padding, so a 32 × 32 icon takes 32 * 32 * 4 = 4096
    // bytes.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of rows copied; with any other count the result stays empty.
    if (GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), bgra.data(), &format, DIB_RGB_COLORS) ==
        bitmap.bmHeight) {
      rgba.resize(bgra.size());
      for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // The bitmap stores blue first, so red and blue trade places while green and alpha stay.
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
      }
    }
    ReleaseDC(nullptr, screen);
  }
  // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted on this path,
  // even if reading the pixels failed. The icon itself is left alone.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return rgba;
}

TEST(Win32WindowIcon, TheWindowShowsTheContextsIcon) {
  ASSERT_TRUE(init_window_system());
  EventLoop loop;
  WindowOptions options = main_options();
  options.visible = false;
  const app::RgbaImage image = app::default_window_icon();
  auto created = WindowHost::create(loop, options);
  if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(created) << created.error().text;
  const HWND hwnd = host::win32::native_window(**created);

  int big_side = 0;
  const auto big = icon_rgba(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), big_side);
  ASSERT_FALSE(big.empty()) << "a big icon with colour pixels";
  ASSERT_EQ(big_side, GetSystemMetrics(SM_CXICON));
  // Exact pixels can be expected only at the picture's own size; where the system's big icon has
  // another size, this comparison does not apply.
  if (big_side == 32) {
    EXPECT_TRUE(big == image.rgba) << "the context's 32 x 32 pixels, unchanged";
  }

  int small_side = 0;
  const auto small = icon_rgba(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), small_side);
  ASSERT_FALSE(small.empty()) << "a small icon for the title bar";
  EXPECT_EQ(small_side, GetSystemMetrics(SM_CXSMICON));
  // The small one is the same picture: its corner keeps the field's colour, fully opaque.
  EXPECT_EQ(small[3], 0xff);
  // Index 2 is the blue of the top left pixel. The tolerance of 8 leaves room for the change of
  // size.
  EXPECT_NEAR(small[2], image.rgba[2], 8);

  // The class carries no icon of its own (the product icon of the resources is not used).
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HICON), ULONG_PTR{0});
}

// A creation hook that refuses the host's windows makes CreateWindowExW fail.
HHOOK refusing_hook = nullptr;
// For HCBT_CREATEWND, wparam is the handle of the window being created, and a nonzero return
// refuses it. Only the host's class is refused; other windows and codes go on to the next hook.
LRESULT CALLBACK refuse_host_windows(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 64);
    if (std::wstring(name) == L"QuillboxWindow") return 1;
  }
  return CallNextHookEx(refusing_hook, code, wparam, lparam);
}

TEST(Win32WindowFailure, AWindowThatCannotBeCreatedFailsWithTheSetupText) {
  ASSERT_TRUE(init_window_system());
  EventLoop loop;
  // Limited to the current thread, so the callback can live in this program without a module
  // handle.
  refusing_hook = SetWindowsHookExW(WH_CBT, &refuse_host_windows, nullptr, GetCurrentThreadId());
  ASSERT_NE(refusing_hook, nullptr);
  auto created = WindowHost::create(loop, main_options());
  // Removed before the checks, since a failed ASSERT returns at once and would leave the hook
  // refusing the windows of later tests.
  UnhookWindowsHookEx(refusing_hook);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().text, "runtime error: failed to create window");
}

}  // namespace
}  // namespace quillbox::host
