// SPDX-License-Identifier: MIT
// Looks at the running program's main window from another process, the way a user's system
// sees it: client size, placement, minimum tracking size. Then closes it: the missing-web-runtime
// dialog with its OK button when that shows, otherwise the window itself.
// Usage: window_probe TITLE SECONDS. Prints one line per check; exit 0 when all pass and prints
// "closed dialog" or "closed window" last.
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what, long have, long want) {
  std::printf("%s %s: %ld (expected %ld)\n", ok ? "ok  " : "FAIL", what, have, want);
  if (!ok) ++failures;
}

HWND wait_for_window(const wchar_t* title, DWORD process, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, title); window;
         window = FindWindowExW(nullptr, window, nullptr, title)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (IsWindowVisible(window) && (process == 0 || owner == process)) return window;
    }
    if (GetTickCount() - start > milliseconds) return nullptr;
    Sleep(50);
  }
}

long to_physical(double logical, double scale) { return std::lround(logical * scale); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_probe TITLE SECONDS\n");
    return 2;
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000);
  HWND window = wait_for_window(argv[1], 0, timeout);
  if (!window) {
    std::printf("FAIL no visible window titled as expected\n");
    return 1;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);

  // What the window host was asked for: 1280 × 820 inside, at least 1024 × 700, centred.
  UINT dpi = GetDpiForWindow(window);
  if (dpi == 0) dpi = 96;
  const double scale = dpi / 96.0;
  std::printf("dpi %u\n", dpi);

  RECT client{};
  GetClientRect(window, &client);
  check(client.right - client.left == to_physical(1280, scale), "client width", client.right - client.left,
        to_physical(1280, scale));
  check(client.bottom - client.top == to_physical(820, scale), "client height", client.bottom - client.top,
        to_physical(820, scale));

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT frame{};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const long centring_width = to_physical(1280, scale) + (frame.right - frame.left);
  const long centring_height = to_physical(820, scale) - frame.top;
  const RECT& area = monitor.rcWork;
  RECT outer{};
  GetWindowRect(window, &outer);
  check(outer.left == area.left + (area.right - area.left - centring_width) / 2, "window x", outer.left,
        area.left + (area.right - area.left - centring_width) / 2);
  check(outer.top == area.top + (area.bottom - area.top - centring_height) / 2, "window y", outer.top,
        area.top + (area.bottom - area.top - centring_height) / 2);

  const LONG style = GetWindowLongW(window, GWL_STYLE);
  check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "overlapped window styles", style & WS_OVERLAPPEDWINDOW,
        WS_OVERLAPPEDWINDOW);
  RECT own_frame{};
  AdjustWindowRectEx(&own_frame, static_cast<DWORD>(style), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  MINMAXINFO limits{};
  DWORD_PTR ignored = 0;
  if (SendMessageTimeoutW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), SMTO_ABORTIFHUNG, 5000,
                          &ignored)) {
    check(limits.ptMinTrackSize.x == to_physical(1024, scale) + own_frame.right - own_frame.left,
          "minimum tracking width", limits.ptMinTrackSize.x,
          to_physical(1024, scale) + own_frame.right - own_frame.left);
    check(limits.ptMinTrackSize.y == to_physical(700, scale) + own_frame.bottom - own_frame.top,
          "minimum tracking height", limits.ptMinTrackSize.y,
          to_physical(700, scale) + own_frame.bottom - own_frame.top);
  } else {
    std::printf("FAIL the window did not answer WM_GETMINMAXINFO\n");
    ++failures;
  }

  std::fflush(stdout);

  // Without a web runtime the program shows its error dialog after the window; give it a moment.
  if (HWND dialog = wait_for_window(L"Error", process, 3000)) {
    // The dialog's own OK button, as a user would press it.
    SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    std::printf("closed dialog\n");
  } else {
    PostMessageW(window, WM_CLOSE, 0, 0);
    std::printf("closed window\n");
  }
  return failures == 0 ? 0 : 1;
}
