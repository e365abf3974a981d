// SPDX-License-Identifier: MIT
#include "app/services/predefined_actions.hpp"

#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "win32/host/native_window.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::app::services {
namespace {

// The key that the web view itself answers with each editing command.
WORD editing_key(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::copy: return 'C';
    case PredefinedItem::cut: return 'X';
    case PredefinedItem::paste: return 'V';
    case PredefinedItem::select_all: return 'A';
    case PredefinedItem::undo: return 'Z';
    case PredefinedItem::redo: return 'Y';
    default: return 0;
  }
}

// The web view runs in other processes and offers no editing call of its own, so the
// command reaches it as its usual key press, while the window has the keyboard.
void send_editing_key(HWND window, WORD key) {
  const HWND foreground = GetForegroundWindow();
  if (!foreground || GetAncestor(foreground, GA_ROOT) != window) return;
  std::array<INPUT, 4> inputs{};
  for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = VK_CONTROL;
  inputs[1].ki.wVk = key;
  inputs[2].ki.wVk = key;
  inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
  inputs[3].ki.wVk = VK_CONTROL;
  inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The frame and placement of windows in full screen, to return to.
struct Windowed {
  LONG_PTR style = 0;
  WINDOWPLACEMENT placement{};
};
std::map<HWND, Windowed>& windowed() {
  static std::map<HWND, Windowed> saved;  // UI thread only
  return saved;
}

void toggle_fullscreen(HWND window) {
  auto& saved = windowed();
  // A window handle can be reused after its window has gone.
  std::erase_if(saved, [](const auto& entry) { return IsWindow(entry.first) == FALSE; });
  if (const auto found = saved.find(window); found != saved.end()) {
    SetWindowLongPtrW(window, GWL_STYLE, found->second.style);
    SetWindowPlacement(window, &found->second.placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    saved.erase(found);
    return;
  }
  Windowed before;
  before.style = GetWindowLongPtrW(window, GWL_STYLE);
  before.placement.length = sizeof(before.placement);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetWindowPlacement(window, &before.placement) ||
      !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return;
  }
  saved[window] = before;
  SetWindowLongPtrW(window, GWL_STYLE, before.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void show_about(HWND window, const AboutInfo& about) {
  std::string text = about.name;
  if (!about.version.empty()) text += (text.empty() ? "" : " ") + about.version;
  for (const std::string* part : {&about.comments, &about.copyright, &about.license, &about.website}) {
    if (!part->empty()) text += "\n\n" + *part;
  }
  if (!about.authors.empty()) {
    text += "\n\n";
    for (std::size_t i = 0; i < about.authors.size(); ++i) text += (i == 0 ? "" : ", ") + about.authors[i];
  }
  const std::wstring title = base::win32::to_wide(about.name.empty() ? "About" : "About " + about.name);
  MessageBoxW(window, base::win32::to_wide(text).c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

void run_now(host::Application& application, const std::string& label, PredefinedItem item, const AboutInfo& about) {
  host::WindowHost* host = application.live_window(label);
  if (!host) return;
  const auto window = host::win32::native_window(*host);
  if (const WORD key = editing_key(item)) {
    send_editing_key(window, key);
    return;
  }
  switch (item) {
    case PredefinedItem::minimize: ShowWindow(window, SW_MINIMIZE); break;
    case PredefinedItem::maximize:
      if (IsZoomed(window)) {
        ShowWindow(window, SW_RESTORE);
      } else if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX) != 0) {
        ShowWindow(window, SW_MAXIMIZE);
      }
      break;
    case PredefinedItem::fullscreen: toggle_fullscreen(window); break;
    case PredefinedItem::close_window: host->request_close(); break;
    case PredefinedItem::quit:
      // The loop has ended already when this fails; the process is on its way out.
      (void)application.request_exit(0);
      break;
    case PredefinedItem::about: show_about(window, about); break;
    default: break;
  }
}

}  // namespace

void run_predefined_item(host::Application& application, std::string_view window_label, PredefinedItem item,
                         const AboutInfo& about) {
  // Later, once the menu has closed and the window has the keyboard again.
  (void)application.post(
      [&application, label = std::string(window_label), item, about] { run_now(application, label, item, about); });
}

}  // namespace quillbox::app::services
