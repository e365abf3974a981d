// SPDX-License-Identifier: MIT
#include "app/services/host_window_backend.hpp"

#include <windows.h>

#include "win32/host/native_window.hpp"
#include "win32/host/dpi.hpp"
#include "win32/host/wide_text.hpp"
#include "host/window_geometry.hpp"

namespace quillbox::app::services {
namespace {

// Gives the application services their view of windows, monitors and the cursor on Windows. The
// backend looks up a live window by label and wraps it in a short view object; the view forwards
// part of its work to the WindowHost and asks Win32 directly for the rest. Monitor queries
// enumerate the displays anew on each call, and window flags are read from the system each time,
// so no state is cached apart from the window handle. The backend and its views keep plain
// references, so the application and the window must outlive them.
host::PhysicalRect rect_of(const RECT& r) { return {{r.left, r.top}, {r.right - r.left, r.bottom - r.top}}; }

struct Monitor {
  MonitorInfo info;
  bool primary = false;
};

std::optional<Monitor> describe(HMONITOR handle) {
  MONITORINFOEXW data{};
  data.cbSize = sizeof(data);
  if (!GetMonitorInfoW(handle, &data)) return std::nullopt;
  Monitor monitor;
  monitor.info.name = host::win32::to_utf8(data.szDevice);
  monitor.info.bounds = rect_of(data.rcMonitor);
  monitor.info.work_area = rect_of(data.rcWork);
  monitor.info.scale_factor = host::scale_factor_for_dpi(host::win32::dpi_for_monitor(handle));
  monitor.primary = (data.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return monitor;
}

std::vector<Monitor> all_monitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<Monitor> out;
  for (HMONITOR handle : handles) {
    if (auto monitor = describe(handle)) out.push_back(std::move(*monitor));
  }
  return out;
}

class Win32WindowView final : public NativeWindowView {
 public:
  // The handle is taken once here, so a view is meant for use while its window exists, not for
  // keeping across a destroy.
  explicit Win32WindowView(host::WindowHost& host) : m_host(host), m_window(host::win32::native_window(host)) {}

  void destroy() override { m_host.destroy(); }
  std::string title() const override { return m_host.title(); }
  double scale_factor() const override { return m_host.scale_factor(); }
  host::PhysicalPosition inner_position() const override { return m_host.inner_position(); }
  host::PhysicalSize inner_size() const override { return m_host.inner_size(); }
  host::PhysicalPosition outer_position() const override { return outer().position; }
  host::PhysicalSize outer_size() const override { return outer().size; }

  WindowFlags flags() const override {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE));
    WindowFlags flags;
    flags.minimized = IsIconic(m_window) != FALSE;
    flags.maximized = IsZoomed(m_window) != FALSE;
    flags.focused = GetForegroundWindow() == m_window;
    // WS_CAPTION consists of two bits, one of which is WS_BORDER. Testing for non-zero would count
    // a window with only a thin border as decorated.
    flags.decorated = (style & WS_CAPTION) == WS_CAPTION;
    flags.resizable = (style & WS_SIZEBOX) != 0;
    flags.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    flags.minimizable = (style & WS_MINIMIZEBOX) != 0;
    flags.closable = true;
    if (HMENU menu = GetSystemMenu(m_window, FALSE)) {
      const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
      // GetMenuState returns -1 when the menu has no close item; that is not a disabled item, so
      // the window still counts as closable. Without a system menu the default of true stands.
      flags.closable = state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    flags.visible = IsWindowVisible(m_window) != FALSE;
    flags.enabled = IsWindowEnabled(m_window) != FALSE;
    flags.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
    // Full screen here means a frameless window that covers its whole monitor.
    if (!flags.decorated && !flags.minimized) {
      MONITORINFO info{};
      info.cbSize = sizeof(info);
      RECT window_rect{};
      if (GetWindowRect(m_window, &window_rect) &&
          GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &info)) {
        // The comparison uses the full monitor bounds, not the work area: on a 1920 by 1080 screen
        // with a taskbar, a frameless window filling only the work area is not full screen.
        flags.fullscreen = EqualRect(&window_rect, &info.rcMonitor) != FALSE;
      }
    }
    return flags;
  }

  host::Theme theme() const override { return m_host.theme(); }

  void toggle_maximize() override { ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE); }

  // Hands the drag to the system by imitating a press on the title bar. GetAsyncKeyState reports
  // physical buttons, so with swapped buttons the primary one is the right; the 0x8000 bit means
  // it is down now.
  result<void> start_dragging() override {
    // The system's move loop needs the button that is still held down.
    if ((GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) == 0) {
      return fail("no mouse button is held down");
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // A window that holds the mouse capture would go on receiving the mouse input that the move
    // loop needs.
    ReleaseCapture();
    // Posting returns at once, so the caller gets its result before the modal move loop begins.
    PostMessageW(m_window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    return {};
  }

 private:
  host::PhysicalRect outer() const {
    RECT r{};
    // On failure the position and size are both zero, which callers cannot tell from a real empty
    // rectangle at the origin.
    if (!GetWindowRect(m_window, &r)) return {};
    return rect_of(r);
  }

  host::WindowHost& m_host;
  HWND m_window;
};

class Win32WindowBackend final : public WindowBackend {
 public:
  explicit Win32WindowBackend(host::Application& application) : m_application(application) {}

  std::vector<std::string> window_labels() const override { return m_application.live_window_labels(); }

  // Returns null when no live window has the label. Each call makes a new view, and destroying the
  // view leaves the window alone.
  std::unique_ptr<NativeWindowView> find_window(std::string_view label) override {
    host::WindowHost* window = m_application.live_window(label);
    if (!window) return nullptr;
    return std::make_unique<Win32WindowView>(*window);
  }

  std::vector<MonitorInfo> monitors() const override {
    std::vector<MonitorInfo> out;
    for (Monitor& monitor : all_monitors()) out.push_back(std::move(monitor.info));
    return out;
  }

  std::optional<MonitorInfo> primary_monitor() const override {
    for (Monitor& monitor : all_monitors()) {
      // Moving out is fine because the list is a temporary of this call, kept alive until the loop
      // ends.
      if (monitor.primary) return std::move(monitor.info);
    }
    return std::nullopt;
  }

  result<host::PhysicalPosition> cursor_position() const override {
    POINT point{};
    if (!GetCursorPos(&point)) return fail("failed to read the cursor position");
    return host::PhysicalPosition{point.x, point.y};
  }

 private:
  host::Application& m_application;
};

}  // namespace

std::shared_ptr<WindowBackend> make_host_window_backend(host::Application& application) {
  return std::make_shared<Win32WindowBackend>(application);
}

}  // namespace quillbox::app::services
