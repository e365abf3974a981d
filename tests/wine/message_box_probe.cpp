// SPDX-License-Identifier: MIT
// Finds a message box from another process, the way a user's system sees it: a visible window
// with the given title that another window owns (the installer's own window has the same title
// and no owner). Prints its text; with "ok" presses its OK button as a user would.
// Usage: message_box_probe TITLE SECONDS [ok]. Exit 0 when the box was found.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The text control of a message box.
constexpr int text_id = 0xFFFF;

HWND wait_for_message_box(const wchar_t* title, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, title); window;
         window = FindWindowExW(nullptr, window, nullptr, title)) {
      if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) && GetDlgItem(window, text_id)) return window;
    }
    if (GetTickCount() - start > milliseconds) return nullptr;
    Sleep(50);
  }
}

void print_utf8(const std::wstring& text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && !(argc == 4 && std::wcscmp(argv[3], L"ok") == 0)) {
    std::fprintf(stderr, "usage: message_box_probe TITLE SECONDS [ok]\n");
    return 2;
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000);
  HWND box = wait_for_message_box(argv[1], timeout);
  if (!box) {
    std::printf("FAIL no message box titled as expected\n");
    return 1;
  }
  wchar_t text[4096];
  const UINT length = GetDlgItemTextW(box, text_id, text, 4096);
  print_utf8(std::wstring(text, length));
  std::fflush(stdout);
  if (argc == 4) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
