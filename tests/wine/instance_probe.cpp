// SPDX-License-Identifier: MIT
// A second start of the program, seen from outside: waits for the first start's window, turns
// the foreground to a window of its own (the user went on with something else), starts the
// program again, and looks at what the second start left: its exit code, the foreground window
// and the program's top-level windows. Then closes the first window.
// Usage: instance_probe PROGRAM SECONDS. Prints one line per check; exit 0 when all pass.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t program_class[] = L"QuillboxWindow";
int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::vector<HWND> program_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) == program_class && IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

template <class Condition>
bool wait_until(Condition condition, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > milliseconds) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(50);
  }
  return true;
}

// Who holds the foreground, for a failure's report: the probe's own window, or the class and
// process of another.
std::string describe(HWND window, HWND own) {
  if (!window) return "none";
  if (window == own) return "the probe's own";
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  std::string text = "class ";
  for (const wchar_t* c = name; *c; ++c) text.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  return text + ", process " + std::to_string(process);
}

// Handles the queue for `milliseconds`. Wine's window system hands a focus change to the X
// server only as the queue is handled, while the foreground it reports has changed at once.
void pump_for(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(20);
  } while (GetTickCount() - start < milliseconds);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: instance_probe PROGRAM SECONDS\n");
    return 2;
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000);
  if (!wait_until([] { return !program_windows().empty(); }, timeout)) {
    check(false, "the first start's window appeared");
    return 1;
  }
  const HWND first = program_windows().front();

  WNDCLASSW own_class{};
  own_class.lpfnWndProc = DefWindowProcW;
  own_class.hInstance = GetModuleHandleW(nullptr);
  own_class.lpszClassName = L"InstanceProbeWindow";
  RegisterClassW(&own_class);
  const HWND own = CreateWindowExW(0, own_class.lpszClassName, L"something else", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                   0, 400, 300, nullptr, nullptr, own_class.hInstance, nullptr);
  SetForegroundWindow(own);
  // The switch is complete before the second start, as it is when a user has turned to another
  // window. Under Wine a focus request still in the probe's queue reaches the X server after the
  // first window came forward, takes the X focus from it, and Wine then gives the foreground to
  // the desktop.
  wait_until([own] { return GetForegroundWindow() == own; }, 5000);
  pump_for(500);
  check(GetForegroundWindow() == own, "the probe's window took the foreground");

  std::wstring command_line = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    check(false, "the second start could be made");
    return 1;
  }
  const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  check(ended, "the second start ended by itself");
  check(ended && code == 0, "the second start ended with exit code 0");
  std::printf("second start exit code %lu\n", code);

  const bool came = wait_until([first] { return GetForegroundWindow() == first; }, 10000);
  check(came, "the first start's window came to the foreground");
  if (!came) std::printf("foreground window %s\n", describe(GetForegroundWindow(), own).c_str());
  // Give a second window the time it would need to show.
  Sleep(1000);
  const auto windows = program_windows();
  check(windows.size() == 1 && windows.front() == first, "the program has one top-level window, the first one's");
  std::printf("program windows %zu\n", windows.size());
  // A second start that runs on is looked at first, then ended.
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  DestroyWindow(own);
  PostMessageW(first, WM_CLOSE, 0, 0);
  std::printf("closed window\n");
  return failures == 0 ? 0 : 1;
}
