// SPDX-License-Identifier: MIT
#include "win32/host/dpi.hpp"

#include <shellscalingapi.h>

namespace quillbox::host::win32 {

namespace {

// Functions that older systems lack are looked up at run time, so the program still starts there.
template <class Function>
Function find_function(const wchar_t* module_name, const char* name) {
  HMODULE module = GetModuleHandleW(module_name);
  // Only the system directory is searched, so a library of the same name beside the program is not
  // picked up. The module is never freed, which keeps the returned pointer valid.
  if (!module) module = LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
using IsProcessDPIAwareFn = BOOL(WINAPI*)();

std::uint32_t dpi_of_device_context(HWND window) {
  const auto is_aware = find_function<IsProcessDPIAwareFn>(L"user32.dll", "IsProcessDPIAware");
  // A process that is not DPI aware is shown virtualised values, so the device context would tell
  // nothing about the real monitor.
  if (!is_aware || !is_aware()) return base_dpi;
  HDC context = GetDC(window);
  if (!context) return base_dpi;
  const int dpi = GetDeviceCaps(context, LOGPIXELSX);
  ReleaseDC(window, context);
  return dpi > 0 ? static_cast<std::uint32_t>(dpi) : base_dpi;
}

std::uint32_t monitor_dpi(HMONITOR monitor) {
  static const auto get_dpi_for_monitor = find_function<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (!get_dpi_for_monitor || !monitor) return 0;
  UINT x = 0;
  UINT y = 0;
  // 0 means unknown here; both callers test for it and go on to the device context.
  if (FAILED(get_dpi_for_monitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return 0;
  return x;
}

}  // namespace

void make_process_dpi_aware() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each refusal is ignored: the process may be aware already, and some systems refuse the v2
  // context (error 87) while still honouring per-monitor awareness.
  if (const auto set_context =
          find_function<SetProcessDpiAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (!set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    return;
  }
  if (const auto set_awareness = find_function<SetProcessDpiAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    set_awareness(PROCESS_PER_MONITOR_DPI_AWARE);
    return;
  }
  SetProcessDPIAware();
}

std::uint32_t dpi_for_window(HWND window) {
  static const auto get_dpi_for_window = find_function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi_for_window) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return dpi;
  }
  if (const std::uint32_t dpi = monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)); dpi != 0) return dpi;
  return dpi_of_device_context(window);
}

std::uint32_t dpi_for_monitor(HMONITOR monitor) {
  if (const std::uint32_t dpi = monitor_dpi(monitor); dpi != 0) return dpi;
  // A null window makes GetDC return the context of the whole screen.
  return dpi_of_device_context(nullptr);
}

FrameInsets frame_insets(DWORD style, DWORD ex_style) {
  // Starting from an empty rectangle, left and top come out negative, hence the sign change: {-8,
  // -31, 8, 8} gives insets 8, 31, 8, 8. No menu bar is counted.
  RECT rect{};
  if (!AdjustWindowRectEx(&rect, style, FALSE, ex_style)) return {};
  return {-rect.left, -rect.top, rect.right, rect.bottom};
}

}  // namespace quillbox::host::win32
