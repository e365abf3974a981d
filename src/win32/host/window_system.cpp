// SPDX-License-Identifier: MIT
#include "host/window_system.hpp"

#include <windows.h>

#include <utility>

#include "host/window_geometry.hpp"
#include "win32/host/dpi.hpp"
#include "win32/base/wide_text.hpp"
#include "win32/webview2/runtime_presence.hpp"

namespace quillbox::host {
namespace {

// Answers the host's display queries: the monitors, the primary one and the cursor position, in
// physical pixels. Every monitor query runs a fresh enumeration: all_monitors collects the
// handles, describe turns each into a Monitor, and the public functions pass on its info. Nothing
// is cached, so two calls can differ when a display is plugged in between them. init_window_system
// sets DPI awareness for the whole process, which decides what coordinates Windows reports to the
// other functions.
PhysicalRect rect_of(const RECT& r) { return {{r.left, r.top}, {r.right - r.left, r.bottom - r.top}}; }

struct Monitor {
  MonitorInfo info;
  bool primary = false;
};

std::optional<Monitor> describe(HMONITOR handle) {
  MONITORINFOEXW data{};
  // The size tells GetMonitorInfoW that this is the extended structure; szDevice is filled in only
  // then.
  data.cbSize = sizeof(data);
  if (!GetMonitorInfoW(handle, &data)) return std::nullopt;
  Monitor monitor;
  monitor.info.name = base::win32::to_utf8(data.szDevice);
  monitor.info.bounds = rect_of(data.rcMonitor);
  monitor.info.work_area = rect_of(data.rcWork);
  monitor.info.scale_factor = scale_factor_for_dpi(win32::dpi_for_monitor(handle));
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
    // A handle can go stale between enumeration and this query; such a monitor is left out, so the
    // list may be empty.
    if (auto monitor = describe(handle)) out.push_back(std::move(*monitor));
  }
  return out;
}

}  // namespace

result<void> init_window_system() {
  // Windows needs no connection of its own; a missing display shows as a failed window creation.
  win32::make_process_dpi_aware();
  win32::webview2::check_runtime_presence();
  return {};
}

std::vector<MonitorInfo> monitors() {
  std::vector<MonitorInfo> out;
  for (Monitor& monitor : all_monitors()) out.push_back(std::move(monitor.info));
  return out;
}

std::optional<MonitorInfo> primary_monitor() {
  for (Monitor& monitor : all_monitors()) {
    if (monitor.primary) return std::move(monitor.info);
  }
  return std::nullopt;
}

result<PhysicalPosition> cursor_position() {
  POINT point{};
  if (!GetCursorPos(&point)) return fail("failed to read the cursor position");
  return PhysicalPosition{point.x, point.y};
}

}  // namespace quillbox::host
