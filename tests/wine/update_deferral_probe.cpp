// SPDX-License-Identifier: MIT
// The real program (its start-up sequence, update routine and hand-off) on the stand-in web
// runtime, with a page that holds work: the stand-in runs no scripts, so this program plays the
// page from its own UI thread, through the runtime's message channel as a page would.
//   1. Once the page has loaded, it listens for the close request and says on standard error
//      "the page listens for the close request".
//   2. When the host tells it of a close request it says "the page was asked to close" (once)
//      and keeps the window open.
//   3. Once the file named by QUILLBOX_PROBE_LET_GO exists, it stops listening (its work is
//      saved) and says "the page let go".
// The stand-in commits the document first, as the runtime does after the navigation. Everything
// else is the shipped program's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/context_thread.hpp"
#include "app/run.hpp"
#include "fake_webview2_runtime.hpp"

namespace {

enum class Stage { loading, listening, asked, let_go };
Stage stage = Stage::loading;
std::wstring page_url;
std::wstring invoke_key;
std::wstring listener_id;
std::size_t seen = 0;  // log lines looked at
int next_callback = 1;
bool committed = false;

template <class Function>
Function runtime_function(const char* name) {
  const HMODULE module = GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void say(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

// The text between `before` and the next `after` in `line`, if both are there.
std::wstring between(const std::wstring& line, const std::wstring& before, const std::wstring& after) {
  const std::size_t start = line.find(before);
  if (start == std::wstring::npos) return {};
  const std::size_t end = line.find(after, start + before.size());
  if (end == std::wstring::npos) return {};
  return line.substr(start + before.size(), end - start - before.size());
}

void post(const std::wstring& command, const std::wstring& payload) {
  const auto post_message = runtime_function<FakeRuntimePostMessageFunction>("fake_runtime_post_message");
  const std::wstring callback = std::to_wstring(next_callback++);
  const std::wstring error = std::to_wstring(next_callback++);
  const std::wstring text = L"{\"cmd\":\"" + command + L"\",\"callback\":" + callback + L",\"error\":" + error +
                            L",\"payload\":" + payload + L",\"__BRIDGE_INVOKE_KEY__\":\"" + invoke_key + L"\"}";
  if (post_message) post_message(page_url.c_str(), text.c_str());
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  const auto recorded = runtime_function<FakeRuntimeRecordFunction>("fake_runtime_recorded");
  if (!recorded) return;
  const auto& log = recorded()->log;
  for (; seen < log.size(); ++seen) {
    const std::wstring& line = log[seen];
    if (line.starts_with(L"Navigate(")) page_url = line.substr(9, line.size() - 10);
    if (invoke_key.empty()) invoke_key = between(line, L"let invokeKey = \"", L"\"");
    if (stage == Stage::listening && listener_id.empty()) {
      listener_id = between(line, L"listeners[eventName], \"", L"\"");
    }
    if (stage == Stage::listening && line.starts_with(L"ExecuteScript(") &&
        line.find(L"shell://close-requested") != std::wstring::npos &&
        line.find(L"listeners[eventName]") == std::wstring::npos) {
      stage = Stage::asked;
      say("the page was asked to close");
    }
  }
  const bool loaded = !page_url.empty() && !invoke_key.empty();
  if (stage == Stage::loading && loaded && !committed) {
    // The runtime commits the navigated document (the stand-in does it when told): only then
    // does the page run, and the host's scripts reach it.
    const auto content_loading = runtime_function<FakeRuntimeContentLoadingFunction>("fake_runtime_content_loading");
    committed = content_loading && SUCCEEDED(content_loading());
    return;
  }
  if (stage == Stage::loading && committed) {
    post(L"plugin:event|listen",
         L"{\"event\":\"shell://close-requested\",\"target\":{\"kind\":\"Any\"},\"handler\":7}");
    stage = Stage::listening;
    say("the page listens for the close request");
    return;
  }
  wchar_t let_go[MAX_PATH] = {};
  if (stage == Stage::asked && !listener_id.empty() &&
      GetEnvironmentVariableW(L"QUILLBOX_PROBE_LET_GO", let_go, MAX_PATH) > 0 &&
      GetFileAttributesW(let_go) != INVALID_FILE_ATTRIBUTES) {
    post(L"plugin:event|unlisten", L"{\"event\":\"shell://close-requested\",\"eventId\":" + listener_id + L"}");
    stage = Stage::let_go;
    say("the page let go");
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  for (std::FILE* stream : {stdout, stderr}) {
    if (const int descriptor = _fileno(stream); descriptor >= 0) (void)_setmode(descriptor, _O_BINARY);
  }
  // A thread timer: the event loop of this thread delivers it between the program's own events.
  SetTimer(nullptr, 0, 100, &tick);
  quillbox::app::name_current_thread("main");
  quillbox::app::run();
}
