// SPDX-License-Identifier: MIT
#include "host/window_host.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "win32/host/dpi.hpp"
#include "win32/host/native_window.hpp"
#include "win32/host/system_error.hpp"
#include "win32/host/system_theme.hpp"
#include "win32/base/wide_text.hpp"
#include "host/window_geometry.hpp"
#include "win32/base/unique_handle.hpp"

namespace quillbox::host {

namespace {

// Builds native top-level windows from logical options and turns their messages into events for
// listeners. The window keeps a raw pointer to its Impl in GWLP_USERDATA, bound at WM_NCCREATE and
// cleared before the Impl goes away; the procedure routes messages through it. Styles, limits and
// scale must be in place before CreateWindowExW, which already sends messages that read them.
// Events stay silent until creation has finished. The native window may die before its host, and a
// null handle marks that state.
constexpr wchar_t window_class_name[] = L"QuillboxWindow";

using unique_icon = base::win32::unique_handle<HICON, DestroyIcon>;
using unique_bitmap = base::win32::unique_handle<HBITMAP, DeleteObject>;

// `image` at `side` x `side`: each target pixel is the mean of the source pixels it covers (at
// least the nearest one), so the small title-bar icon is not a ragged sample of the big one.
std::vector<std::uint8_t> resampled_rgba(const WindowIcon& image, std::uint32_t side) {
  std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
  // Maps a target index to a half-open range of source indices, at least one wide. Shrinking 48 to
  // 16, index 1 covers 3 up to but not including 6. Enlarging 16 to 32, index 2 yields 1 and 1, so
  // the end is raised to 2. The 64-bit products keep large extents from overflowing.
  const auto span = [side](std::uint32_t index, std::uint32_t extent) {
    const std::uint32_t first = static_cast<std::uint32_t>(std::uint64_t{index} * extent / side);
    const std::uint32_t last = static_cast<std::uint32_t>(std::uint64_t{index + 1} * extent / side);
    return std::pair{first, std::max(last, first + 1)};
  };
  for (std::uint32_t y = 0; y < side; ++y) {
    const auto [top, bottom] = span(y, image.height);
    for (std::uint32_t x = 0; x < side; ++x) {
      const auto [left, right] = span(x, image.width);
      std::uint32_t sum[4] = {};
      for (std::uint32_t sy = top; sy < bottom; ++sy)
        for (std::uint32_t sx = left; sx < right; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += image.rgba[(std::size_t{sy} * image.width + sx) * 4 + c];
      const std::uint32_t count = (bottom - top) * (right - left);
      // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives (10 +
      // 2) / 4 = 3, where plain division gives 2.
      for (int c = 0; c < 4; ++c)
        out[(std::size_t{y} * side + x) * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

// An icon of `side` x `side` pixels from the image; its alpha channel is the transparency, so the
// AND mask stays empty.
unique_icon make_icon(const WindowIcon& image, std::uint32_t side) {
  // The loops index the buffer by width and height, so a size other than four bytes per pixel
  // could send them out of bounds. The caller simply goes without an icon.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4)
    return nullptr;
  const std::vector<std::uint8_t> pixels =
      image.width == side && image.height == side ? image.rgba : resampled_rgba(image, side);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(side);
  info.bmiHeader.biHeight = -static_cast<LONG>(side);  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  unique_bitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || !bits) return nullptr;
  auto* bgra = static_cast<std::uint8_t*>(bits);
  // The bitmap stores blue first, so red and blue change places. Rows of 32-bit pixels need no
  // padding, which lets one index walk both buffers.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    bgra[i] = pixels[i + 2];
    bgra[i + 1] = pixels[i + 1];
    bgra[i + 2] = pixels[i];
    bgra[i + 3] = pixels[i + 3];
  }
  // GDI may batch its work, so it is flushed between the direct writes to the pixels and the next
  // use of the bitmap.
  GdiFlush();
  // Rows of a one-bit bitmap are padded to 16 bits: a side of 20 takes 2 words, or 4 bytes a row
  // and 80 bytes in all.
  const std::vector<std::uint8_t> empty_mask(((side + 15) / 16) * 2 * side, 0);
  unique_bitmap mask(CreateBitmap(static_cast<int>(side), static_cast<int>(side), 1, 1, empty_mask.data()));
  if (!mask) return nullptr;
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask.get();
  icon.hbmColor = colour.get();
  // CreateIconIndirect copies both bitmaps, so the local ones may be freed on return.
  return unique_icon(CreateIconIndirect(&icon));
}

std::uint32_t metric_side(int metric, std::uint32_t fallback) {
  // GetSystemMetrics returns 0 on failure, which would otherwise ask for an icon without pixels.
  const int value = GetSystemMetrics(metric);
  return value > 0 ? static_cast<std::uint32_t>(value) : fallback;
}

DWORD window_style(const WindowOptions& options) {
  DWORD style = WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
  // A resizable window without decorations still gets a sizing border from the next line, so its
  // frame insets need not be zero.
  style |= options.decorations ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP;
  if (options.resizable) style |= WS_SIZEBOX | WS_MAXIMIZEBOX;
  return style;
}

PhysicalRect work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return {{0, 0}, {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
  // The whole monitor stands in when the work area is unknown.
  RECT area = info.rcWork;
  if (area.right <= area.left || area.bottom <= area.top) area = info.rcMonitor;
  return {{area.left, area.top}, {area.right - area.left, area.bottom - area.top}};
}

InnerSizeLimits limits_of(const WindowOptions& options) {
  return {options.min_width, options.min_height, options.max_width, options.max_height};
}

// The window's frame, relative to the screen; nothing once the window is gone.
PhysicalRect outer_rect_of(HWND window) {
  RECT r{};
  if (!window || !GetWindowRect(window, &r)) return {};
  return {{r.left, r.top}, {r.right - r.left, r.bottom - r.top}};
}

}  // namespace

struct WindowHost::Impl {
  EventLoop* loop = nullptr;
  std::string label;
  HWND window = nullptr;  // null once destroyed
  DWORD style = 0;
  DWORD ex_style = 0;
  InnerSizeLimits limits;  // the configured ones, fitted to the work area the window was made on
  std::optional<Theme> forced_theme;
  Theme theme = Theme::light;
  double scale = 1.0;
  // The last size and position seen; WM_SIZE and WM_MOVE compare against them to drop repeats.
  PhysicalSize last_size;
  PhysicalPosition last_position;
  bool created = false;  // events are reported only once creation has finished
  // WM_SETICON does not hand over ownership, so both icons must live as long as the window shows
  // them.
  unique_icon big_icon;
  unique_icon small_icon;
  WindowListeners listeners;

  void emit(const WindowEvent& event) {
    if (!created) return;
    listeners.emit(event);
  }
  void emit_focus(bool focused) {
    if (created) listeners.emit_focus(focused);
  }

  // The window procedure is a C frame: a failure must not unwind through it.
  template <class F>
  void guarded(F&& body) {
    try {
      body();
    } catch (...) {
      // The loop keeps the first failure, stops, and rethrows it from run().
      loop->report_failure(std::current_exception());
    }
  }

  FrameInsets frame() const { return win32::frame_insets(style, ex_style); }

  PhysicalSize client_size() const {
    RECT rect{};
    // A destroyed window has size zero, so callers need no check of their own.
    if (!window || !GetClientRect(window, &rect)) return {};
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  PhysicalPosition outer_position() const {
    RECT rect{};
    if (!window || !GetWindowRect(window, &rect)) return {};
    return {rect.left, rect.top};
  }

  void handle_close_request() {
    emit(WindowCloseRequested{});
    // The veto is read only after the event has gone out. A listener may have destroyed the window
    // by then, hence the check on the next line.
    if (listeners.close_vetoed()) return;
    if (window) DestroyWindow(window);
  }

  void update_theme() {
    // A theme fixed in the options takes no notice of system changes.
    if (forced_theme || !window) return;
    const Theme now = win32::system_theme();
    // The messages that lead here also announce unrelated changes, so an unchanged theme must
    // cause neither a repaint nor an event.
    if (now == theme) return;
    theme = now;
    win32::apply_theme(window, theme, true);
    emit(WindowThemeChanged{theme});
  }

  void on_dpi_changed(UINT dpi, const RECT& suggested) {
    const double old_scale = scale;
    scale = scale_factor_for_dpi(dpi);
    // The logical inner size stays; the suggested rectangle only gives the new position.
    const PhysicalSize inner = rescale_inner_size(client_size(), old_scale, scale);
    const PhysicalSize outer = host::outer_size(inner, frame());
    SetWindowPos(window, nullptr, suggested.left, suggested.top, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    emit(WindowScaleFactorChanged{scale, client_size()});
  }

  void on_min_max_info(MINMAXINFO& info) const {
    const FrameInsets insets = frame();
    if (const auto minimum = min_tracking_size(limits, scale, insets)) {
      // The larger of the two minimums wins, so the configured limit can raise the system's
      // minimum but not lower it.
      info.ptMinTrackSize.x = std::max<LONG>(info.ptMinTrackSize.x, minimum->width);
      info.ptMinTrackSize.y = std::max<LONG>(info.ptMinTrackSize.y, minimum->height);
    }
    if (const auto maximum = max_tracking_size(limits, scale, insets, {info.ptMaxTrackSize.x, info.ptMaxTrackSize.y})) {
      info.ptMaxTrackSize.x = maximum->width;
      info.ptMaxTrackSize.y = maximum->height;
    }
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_CLOSE: guarded([this] { handle_close_request(); }); return 0;
      case WM_DESTROY: guarded([this] { emit(WindowDestroyed{}); }); return 0;
      case WM_GETMINMAXINFO: on_min_max_info(*reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
      case WM_DPICHANGED:
        guarded([&] { on_dpi_changed(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam)); });
        return 0;
      case WM_SIZE:
        guarded([this] {
          const PhysicalSize size = client_size();
          if (size == last_size) return;
          last_size = size;
          emit(WindowResized{size});
        });
        break;
      case WM_MOVE:
        guarded([this] {
          const PhysicalPosition position = outer_position();
          if (position == last_position) return;
          last_position = position;
          emit(WindowMoved{position});
        });
        break;
      case WM_ACTIVATE: guarded([wparam, this] { emit_focus(LOWORD(wparam) != WA_INACTIVE); }); break;
      case WM_SETTINGCHANGE:
      case WM_THEMECHANGED: guarded([this] { update_theme(); }); break;
      case WM_SETCURSOR:
        // The class has no cursor of its own; the empty client area shows the arrow.
        if (LOWORD(lparam) == HTCLIENT) {
          SetCursor(LoadCursorW(nullptr, IDC_ARROW));
          return TRUE;
        }
        break;
      case WM_PAINT: {
        // No background brush: paint the empty client area in the theme's colour.
        PAINTSTRUCT paint;
        if (HDC context = BeginPaint(window, &paint)) {
          HBRUSH brush = CreateSolidBrush(theme == Theme::dark ? RGB(0x20, 0x20, 0x20) : GetSysColor(COLOR_WINDOW));
          FillRect(context, &paint.rcPaint, brush);
          DeleteObject(brush);
          EndPaint(window, &paint);
        }
        return 0;
      }
      default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      // CreateWindowExW has not returned yet, so the handle is stored here for the messages
      // handled during creation.
      self->window = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE and find no
    // object. The size limits do not act on them, which is why create() clamps the size itself.
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    // This is the last message a window receives. The pointer is cleared here so that nothing can
    // reach the object through a dead window, and the null handle turns the public methods into
    // no-ops or empty answers.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      RemovePropW(window, L"UseImmersiveDarkModeColors");
      self->window = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
  }
};

result<std::unique_ptr<WindowHost>> WindowHost::create(EventLoop& loop, const WindowOptions& options) {
  win32::make_process_dpi_aware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  window_class.lpfnWndProc = &Impl::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = window_class_name;
  // A class that cannot be registered is told in the system's own words.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("runtime error: " + win32::system_error_text(GetLastError()));

  auto impl = std::make_unique<Impl>();
  impl->loop = &loop;
  impl->label = options.label;
  impl->style = window_style(options);
  impl->ex_style = WS_EX_APPWINDOW;
  impl->forced_theme = options.theme;

  // The target monitor: the one holding the configured position, otherwise the primary one.
  const bool positioned = options.x && options.y;
  HMONITOR monitor = nullptr;
  if (positioned) {
    const POINT point{static_cast<LONG>(*options.x), static_cast<LONG>(*options.y)};
    monitor = MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY);
  } else {
    monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  }
  impl->scale = scale_factor_for_dpi(win32::dpi_for_monitor(monitor));

  // A window larger than the work area would reach under the taskbar or off the screen, and a
  // minimum larger than it could never be undone: both shrink to fit, keeping their aspect.
  const FittedWindowSize fitted = fit_to_work_area(work_area_of(monitor), {options.width, options.height},
                                                   limits_of(options), impl->scale, impl->frame());
  impl->limits = fitted.limits;

  // Position in logical pixels, as the settings give it or as centring computes it.
  std::optional<double> x = options.x;
  std::optional<double> y = options.y;
  if (!positioned && options.center) {
    // Centring measures the frame of a plain overlapped window, whatever the chosen styles.
    const FrameInsets measured = win32::frame_insets(WS_OVERLAPPEDWINDOW, 0);
    const PhysicalPosition centred = centred_window_position(work_area_of(monitor), fitted.inner, impl->limits,
                                                             impl->scale, options.decorations, measured);
    x = to_logical(centred.x, impl->scale);
    y = to_logical(centred.y, impl->scale);
  }

  const PhysicalSize inner = to_physical(clamp_inner_size(fitted.inner, impl->limits), impl->scale);
  const PhysicalSize outer = host::outer_size(inner, impl->frame());
  const int left = x ? to_physical(*x, impl->scale) : CW_USEDEFAULT;
  const int top = y ? to_physical(*y, impl->scale) : CW_USEDEFAULT;

  Impl* self = impl.get();
  HWND window = CreateWindowExW(impl->ex_style, window_class_name, base::win32::to_wide(options.title).c_str(),
                                impl->style, left, top, outer.width, outer.height, nullptr, nullptr, instance, self);
  // The setup reports this one as a runtime error, without the system's text.
  if (!window) return fail("runtime error: failed to create window");

  // The window may have landed on a monitor with another DPI than the one it was sized for.
  impl->scale = scale_factor_for_dpi(win32::dpi_for_window(window));
  const PhysicalSize wanted = to_physical(clamp_inner_size(fitted.inner, impl->limits), impl->scale);
  if (impl->client_size() != wanted) {
    RECT outer_rect{};
    GetWindowRect(window, &outer_rect);
    const PhysicalSize have = impl->client_size();
    SetWindowPos(window, nullptr, 0, 0, outer_rect.right - outer_rect.left + wanted.width - have.width,
                 outer_rect.bottom - outer_rect.top + wanted.height - have.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  if (options.icon) {
    impl->big_icon = make_icon(*options.icon, metric_side(SM_CXICON, 32));
    impl->small_icon = make_icon(*options.icon, metric_side(SM_CXSMICON, 16));
  }
  if (impl->big_icon) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(impl->big_icon.get()));
  if (impl->small_icon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(impl->small_icon.get()));

  impl->theme = options.theme ? *options.theme : win32::system_theme();
  win32::apply_theme(window, impl->theme, false);

  impl->last_size = impl->client_size();
  impl->last_position = impl->outer_position();
  impl->created = true;
  if (options.visible) {
    ShowWindow(window, options.focus ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (options.focus) SetForegroundWindow(window);
    UpdateWindow(window);
  }
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

WindowHost::~WindowHost() {
  // A window that was destroyed earlier has left a null handle, and nothing remains to be done.
  if (HWND window = std::exchange(m_impl->window, nullptr)) {
    // Destroyed without reporting: the procedure no longer finds this object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    RemovePropW(window, L"UseImmersiveDarkModeColors");
    DestroyWindow(window);
  }
}

const std::string& WindowHost::label() const { return m_impl->label; }

std::string WindowHost::title() const {
  if (!m_impl->window) return {};
  const int length = GetWindowTextLengthW(m_impl->window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(m_impl->window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return base::win32::to_utf8(text);
}

double WindowHost::scale_factor() const { return m_impl->scale; }

PhysicalSize WindowHost::inner_size() const { return m_impl->client_size(); }

PhysicalPosition WindowHost::inner_position() const {
  POINT origin{0, 0};
  if (!m_impl->window || !ClientToScreen(m_impl->window, &origin)) return {};
  return {origin.x, origin.y};
}

PhysicalSize WindowHost::outer_size() const { return outer_rect_of(m_impl->window).size; }

PhysicalPosition WindowHost::outer_position() const { return outer_rect_of(m_impl->window).position; }

PhysicalRect WindowHost::webview_bounds() const { return WindowView::webview_bounds(); }

WindowFlags WindowHost::flags() const {
  WindowFlags flags;
  HWND window = m_impl->window;
  if (!window) return flags;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  flags.minimized = IsIconic(window) != FALSE;
  flags.maximized = IsZoomed(window) != FALSE;
  flags.focused = GetForegroundWindow() == window;
  flags.decorated = (style & WS_CAPTION) == WS_CAPTION;
  flags.resizable = (style & WS_SIZEBOX) != 0;
  flags.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  flags.minimizable = (style & WS_MINIMIZEBOX) != 0;
  flags.closable = true;
  if (HMENU menu = GetSystemMenu(window, FALSE)) {
    const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    flags.closable = state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
  }
  flags.visible = IsWindowVisible(window) != FALSE;
  flags.enabled = IsWindowEnabled(window) != FALSE;
  flags.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
  // Full screen here means a frameless window that covers its whole monitor.
  if (!flags.decorated && !flags.minimized) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    RECT window_rect{};
    if (GetWindowRect(window, &window_rect) &&
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
      flags.fullscreen = EqualRect(&window_rect, &info.rcMonitor) != FALSE;
    }
  }
  return flags;
}

Theme WindowHost::theme() const { return m_impl->theme; }

bool WindowHost::is_destroyed() const { return m_impl->window == nullptr; }

WindowHost::ListenerId WindowHost::add_listener(Listener listener) {
  return m_impl->listeners.add(std::move(listener));
}

void WindowHost::remove_listener(ListenerId id) { m_impl->listeners.remove(id); }

void WindowHost::set_close_guard(CloseGuard guard) { m_impl->listeners.set_close_guard(std::move(guard)); }

void WindowHost::report_focus(bool focused) {
  // This call comes from outside the window procedure, yet a listener's exception still goes to
  // the loop, as it does for WM_ACTIVATE.
  if (m_impl->window) m_impl->guarded([this, focused] { m_impl->emit_focus(focused); });
}

void WindowHost::request_close() {
  // Takes the same path as WM_CLOSE, veto included, but unguarded: a listener's exception reaches
  // the caller.
  if (m_impl->window) m_impl->handle_close_request();
}

bool WindowHost::close_would_be_held() const { return m_impl->window && m_impl->listeners.close_vetoed(); }

void WindowHost::bring_to_front() {
  HWND window = m_impl->window;
  if (!window) return;
  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
  } else if (!IsWindowVisible(window)) {
    ShowWindow(window, SW_SHOW);
  }
  // Allowed when the process that asked (the second start, in the foreground) let us take it.
  SetForegroundWindow(window);
}

void WindowHost::toggle_maximize() {
  if (m_impl->window) ShowWindow(m_impl->window, IsZoomed(m_impl->window) ? SW_RESTORE : SW_MAXIMIZE);
}

result<void> WindowHost::start_dragging() {
  // The system's move loop needs the button that is still held down.
  if ((GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) == 0) {
    return fail("no mouse button is held down");
  }
  if (!m_impl->window) return fail("the window cannot be dragged");
  POINT cursor{};
  GetCursorPos(&cursor);
  ReleaseCapture();
  PostMessageW(m_impl->window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
  return {};
}

void WindowHost::destroy() {
  // Skips the close request and its veto. WindowDestroyed is still emitted, from inside
  // DestroyWindow, and the handle is null once that call has succeeded.
  if (m_impl->window) DestroyWindow(m_impl->window);
}

HWND win32::native_window(const WindowHost& window) { return window.impl().window; }

}  // namespace quillbox::host
