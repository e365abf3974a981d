// SPDX-License-Identifier: MIT
// Opens the main window as the program does (1280 × 820 inside, at least 1024 × 700, centred)
// in a process of its own, so that it starts with the system DPI of that moment, and prints
// what the system made of it, one "name values..." line each:
//   dpi D / work L T R B / outer L T R B / client W H / min-track W H
#include <windows.h>

#include <cstdio>

#include "win32/host/native_window.hpp"
#include "host/event_loop.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"

int wmain() {
  using namespace quillbox::host;
  if (!init_window_system()) return 2;
  EventLoop loop;
  WindowOptions options;
  options.label = "main";
  options.title = "Quillbox fit probe";
  options.width = 1280;
  options.height = 820;
  options.min_width = 1024;
  options.min_height = 700;
  options.center = true;
  auto created = WindowHost::create(loop, options);
  if (!created) {
    std::printf("error %s\n", created.error().text.c_str());
    return 1;
  }
  const HWND window = win32::native_window(**created);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT outer{};
  GetWindowRect(window, &outer);
  RECT client{};
  GetClientRect(window, &client);
  MINMAXINFO info{};
  info.ptMaxTrackSize = {100000, 100000};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  std::printf("dpi %u\n", GetDpiForWindow(window));
  std::printf("work %ld %ld %ld %ld\n", monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
              monitor.rcWork.bottom);
  std::printf("outer %ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom);
  std::printf("client %ld %ld\n", client.right - client.left, client.bottom - client.top);
  std::printf("min-track %ld %ld\n", info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  std::fflush(stdout);
  created->reset();
  return 0;
}
