// SPDX-License-Identifier: MIT
// The whole program on the stand-in runtime, in a child process: a page that holds a
// close-requested listener keeps the window open, until its document goes without a new one
// (its renderer ends, the browser process ends, the page closes itself); then the user's close
// request closes the window and the program ends with 0.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_context.hpp"
#include "app/run.hpp"
#include "fake_webview2_runtime.hpp"

namespace quillbox::app {
namespace {

std::filesystem::path fake_runtime_dll() {
  return std::filesystem::path(L"Z:" + std::filesystem::path(QUILLBOX_FAKE_RUNTIME_DLL).wstring());
}

enum class Ending { renderer_exited, browser_exited, page_closed_itself };

// The script's state is global because a timer callback receives no pointer of its own.
// start_and_close() fills in the ending and the DLL path before the timer starts.
Ending ending;
std::filesystem::path runtime_dll;
int tick = 0;
int stage = 0;
HWND main_window = nullptr;

// Gives null until the program has loaded the copied DLL, and for a name the DLL does not export.
// The lookup uses the full path of the copy, so runtime_dll must be set first.
template <class Function>
Function runtime_function(const char* name) {
  const HMODULE module = GetModuleHandleW(runtime_dll.c_str());
  return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

[[noreturn]] void give_up(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::fflush(stderr);
  // A code other than 0 makes the exit check in the parent process fail.
  ExitProcess(3);
}

// FALSE ends the enumeration at the first match. With no match main_window stays null, and the
// script tries again on a later tick.
BOOL CALLBACK find_main(HWND window, LPARAM) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring_view(name) == L"QuillboxWindow") {
    main_window = window;
    return FALSE;
  }
  return TRUE;
}

// The page's part, played on the program's own thread between its window messages.
void CALLBACK play_the_page(HWND, UINT, UINT_PTR, DWORD) {
  // At 50 ms per tick this allows about ten seconds, including the wait for the runtime to load.
  if (++tick > 200) give_up("the script did not finish in time");
  const auto recorded = runtime_function<FakeRuntimeRecordFunction>("fake_runtime_recorded");
  if (!recorded) return;
  const FakeRuntimeRecord& record = *recorded();
  switch (stage) {
    case 0: {
      // The web view navigates: its document commits, and it listens for close requests.
      std::wstring app_url;
      std::wstring key;
      for (const auto& line : record.log) {
        if (line.starts_with(L"Navigate(")) app_url = line.substr(9, line.size() - 10);
        const std::wstring_view marker = L"let invokeKey = \"";
        if (const auto at = line.find(marker); at != std::wstring::npos)
          key = line.substr(at + marker.size(), line.find(L'"', at + marker.size()) - at - marker.size());
      }
      // No event has been sent yet, so returning here simply repeats the stage on the next tick.
      if (app_url.empty() || key.empty()) return;
      EnumThreadWindows(GetCurrentThreadId(), find_main, 0);
      if (!main_window) return;
      const std::wstring origin = app_url.substr(0, app_url.find(L'/', 8));
      // The three events share navigation id 1 and come before the request, so the listener
      // belongs to the committed document.
      runtime_function<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(app_url.c_str(), 1);
      runtime_function<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(1, FALSE);
      runtime_function<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed")(1, TRUE, 0, 200);
      const std::wstring headers = L"Content-Type: application/json\nOrigin: " + origin + L"\nBridge-Invoke-Key: " +
                                   key + L"\nBridge-Callback: 11\nBridge-Error: 12";
      runtime_function<FakeRuntimeRequestFunction>("fake_runtime_request")(
          L"POST", L"http://ipc.localhost/plugin%3Aevent%7Clisten", headers.c_str(),
          R"({"event":"shell://close-requested","target":{"kind":"AnyLabel","label":"main"},"handler":13})");
      stage = 1;
      return;
    }
    // The message is only queued here. The window handles it after this callback returns, so the
    // result is examined on the next tick.
    case 1:
      // The listener holds the window.
      PostMessageW(main_window, WM_CLOSE, 0, 0);
      stage = 2;
      return;
    case 2:
      if (!IsWindow(main_window)) give_up("the window closed although the page held a close listener");
      // The parent process looks for this text. Without it, a window that closed on the first
      // request could also end with 0 and pass.
      std::fputs("the close request was held\n", stderr);
      std::fflush(stderr);
      // In WebView2's numbering of process failures, 1 is the renderer and 0 is the browser
      // process.
      switch (ending) {
        case Ending::renderer_exited:
          runtime_function<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed")(1);
          break;
        case Ending::browser_exited:
          runtime_function<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed")(0);
          break;
        case Ending::page_closed_itself:
          runtime_function<FakeRuntimeCloseRequestFunction>("fake_runtime_close_request")();
          break;
      }
      stage = 3;
      return;
    case 3:
      // The user closes the window once: that is enough now.
      PostMessageW(main_window, WM_CLOSE, 0, 0);
      stage = 4;
      return;
    // Success means that the process ends before this is reached. The count runs from the start of
    // the timer, not from the close request, so the limit is about five seconds for the whole
    // script.
    default:
      if (tick > 100) give_up("the window stayed open");
      return;
  }
}

[[noreturn]] void start_and_close(Ending how) {
  ending = how;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const auto root = std::filesystem::path(temp) / (L"quillbox-close-" + std::to_wstring(GetCurrentProcessId()));
  // The runtime search expects the client DLL at this place below a fixed folder, so root can
  // stand for an installed runtime.
  const auto folder = root / L"EBWebView" / L"x64";
  std::filesystem::create_directories(folder);
  runtime_dll = folder / L"EmbeddedBrowserWebView.dll";
  std::filesystem::copy_file(fake_runtime_dll(), runtime_dll, std::filesystem::copy_options::overwrite_existing);
  // Must be set before the program starts, because the search reads it during start-up.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", root.c_str());
  // The start-up update meets a closed port at once.
  SetEnvironmentVariableW(L"HTTPS_PROXY", L"http://127.0.0.1:9");
  SetEnvironmentVariableW(L"HTTP_PROXY", L"http://127.0.0.1:9");
  // Without a window the timer belongs to this thread, and its callback runs from the message loop
  // that run_with() enters below.
  SetTimer(nullptr, 0, 50, play_the_page);
  detail::run_with([] { return build_context(); });
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct CloseCase {
  const char* name;
  Ending ending;
};

// GoogleTest runs suites whose names end in DeathTest before the others.
class AppCloseDeathTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(AppCloseDeathTest, AWindowWhosePageWentClosesOnTheNextRequestWithExitZero) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  // Both conditions must hold: exit code 0 and the text written in stage 2. The program runs in a
  // child process, so the globals it changes do not reach the next case.
  EXPECT_EXIT(start_and_close(GetParam().ending), ::testing::ExitedWithCode(0),
              ::testing::HasSubstr("the close request was held"));
}

INSTANTIATE_TEST_SUITE_P(Endings, AppCloseDeathTest,
                         ::testing::Values(CloseCase{"RendererExited", Ending::renderer_exited},
                                           CloseCase{"BrowserExited", Ending::browser_exited},
                                           CloseCase{"PageClosedItself", Ending::page_closed_itself}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quillbox::app
