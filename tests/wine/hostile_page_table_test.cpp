// SPDX-License-Identifier: MIT
// The whole program on the stand-in runtime, in a child process, met by what a hostile page or
// frame can send on either transport: each row is one scheme request or one channel message,
// played after the application's document has committed, and says what the host must do with
// it: answer it, answer it with an error text, or leave it unanswered (a scheme request is then
// still finished for the engine, its body unread, and let go).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.hpp"
#include "app/run.hpp"
#include "fake_webview2_runtime.hpp"

namespace quillbox::app {
namespace {

enum class Transport { scheme, message };
enum class Key { right, wrong, none };
enum class Body { greeting, over_cap };
enum class Outcome {
  answered,    // the command's reply, with `text` in it
  error_text,  // an error with `text`: the scheme's error response, the error callback, or a console error
  unanswered,  // nothing reaches the page; a scheme request is finished for the engine unread and let go
};

struct Row {
  const char* name;
  Transport transport;
  // Scheme: the request's Origin header. Message: the Source the runtime names (empty: none).
  // "app" stands for the application's own origin (scheme) or page (message).
  const wchar_t* from;
  Key key;
  Body body;
  Outcome outcome;
  const wchar_t* text;
};

// The reply's start: in a reply script the rest may come escaped.
constexpr wchar_t greeting[] = L"Hello, Row!";
constexpr wchar_t not_allowed[] = L"Command greet not allowed by ACL";

constexpr Row rows[] = {
    {"the application's request", Transport::scheme, L"app", Key::right, Body::greeting, Outcome::answered, greeting},
    {"a request with a wrong key", Transport::scheme, L"app", Key::wrong, Body::greeting, Outcome::unanswered, nullptr},
    {"a request without a key", Transport::scheme, L"app", Key::none, Body::greeting, Outcome::error_text,
     L"missing Bridge-Invoke-Key header"},
    {"a remote origin's request with the key", Transport::scheme, L"https://evil.example", Key::right, Body::greeting,
     Outcome::error_text, not_allowed},
    {"a foreign origin's request with a wrong key", Transport::scheme, L"https://evil.example", Key::wrong,
     Body::greeting, Outcome::unanswered, nullptr},
    {"a request body over the cap", Transport::scheme, L"app", Key::right, Body::over_cap, Outcome::error_text,
     L"request body too large"},
    {"the application's message", Transport::message, L"app", Key::right, Body::greeting, Outcome::answered, greeting},
    {"a message with a wrong key", Transport::message, L"app", Key::wrong, Body::greeting, Outcome::unanswered,
     nullptr},
    {"a message from a foreign Source with the key", Transport::message, L"https://evil.example/frame.html", Key::right,
     Body::greeting, Outcome::error_text, not_allowed},
    {"a message whose Source the runtime cannot name", Transport::message, L"", Key::right, Body::greeting,
     Outcome::unanswered, nullptr},
    {"a message over the cap", Transport::message, L"app", Key::right, Body::over_cap, Outcome::error_text,
     L"message too large"},
};

// 64 MiB, the cap of a scheme body and of a message's text, and one more.
constexpr std::size_t over_cap_size = (64u << 20) + 1;
// Ticks of 50 ms a row waits for its outcome (an unanswered row waits them all).
constexpr int row_ticks = 40;

std::filesystem::path fake_runtime_dll() {
  return std::filesystem::path(L"Z:" + std::filesystem::path(QUILLBOX_FAKE_RUNTIME_DLL).wstring());
}

std::filesystem::path runtime_dll;
int tick = 0;
std::size_t next_row = 0;
int row_started = 0;
std::size_t row_mark = 0;
int failures = 0;
std::wstring app_url;
std::wstring app_origin;
std::wstring key;
ULONG let_go = 0;  // what the latest request's arguments hold once the host has let go of them
std::string over_cap_text;

template <class Function>
Function runtime_function(const char* name) {
  const HMODULE module = GetModuleHandleW(runtime_dll.c_str());
  return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

const FakeRuntimeRecord* record() {
  const auto recorded = runtime_function<FakeRuntimeRecordFunction>("fake_runtime_recorded");
  return recorded ? recorded() : nullptr;
}

std::string narrow(std::wstring_view text) {
  std::string out;
  for (const wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

[[noreturn]] void finish() {
  std::fprintf(stderr, "%zu rows played, %d failed\n", next_row, failures);
  std::fflush(stderr);
  ExitProcess(failures == 0 ? 0 : 1);
}

void fail(const Row& row, const std::string& why, const std::vector<std::wstring>& log) {
  ++failures;
  std::fprintf(stderr, "row \"%s\": %s; the runtime saw:\n", row.name, why.c_str());
  for (const auto& line : log) std::fprintf(stderr, "  %s\n", narrow(line.substr(0, 300)).c_str());
  std::fflush(stderr);
}

std::wstring key_of(Key which) {
  return which == Key::right ? key : which == Key::wrong ? L"wrong-key-0123456789" : L"";
}

void send(const Row& row) {
  const std::wstring from = std::wstring_view(row.from) == L"app"
                                ? (row.transport == Transport::scheme ? app_origin : app_url)
                                : std::wstring(row.from);
  if (row.transport == Transport::scheme) {
    std::wstring headers =
        L"Content-Type: application/json\nOrigin: " + from + L"\nBridge-Callback: 11\nBridge-Error: 12";
    if (row.key != Key::none) headers += L"\nBridge-Invoke-Key: " + key_of(row.key);
    const std::string body = row.body == Body::greeting ? std::string(R"({"name":"Row"})") : over_cap_text;
    runtime_function<FakeRuntimeRequestFunction>("fake_runtime_request")(L"POST", L"http://ipc.localhost/greet",
                                                                         headers.c_str(), body.c_str());
    return;
  }
  std::wstring text;
  if (row.body == Body::greeting) {
    text = L"{\"cmd\":\"greet\",\"callback\":21,\"error\":22,\"payload\":{\"name\":\"Row\"}";
    if (row.key != Key::none) text += L",\"__BRIDGE_INVOKE_KEY__\":\"" + key_of(row.key) + L"\"";
    text += L"}";
  } else {
    text.assign(over_cap_text.begin(), over_cap_text.end());
  }
  runtime_function<FakeRuntimePostMessageFunction>("fake_runtime_post_message")(from.c_str(), text.c_str());
}

bool contains(const std::wstring& line, std::wstring_view part) { return line.find(part) != std::wstring::npos; }

// Whether the row's outcome is complete in `log`; with `last`, a failure is reported.
bool check(const Row& row, const std::vector<std::wstring>& log, bool last) {
  const ULONG references = runtime_function<FakeRuntimeRequestReferencesFunction>("fake_runtime_request_references")();
  if (row.transport == Transport::scheme) {
    const std::wstring* response = nullptr;
    bool deferred = false;
    bool put = false;
    bool completed = false;
    bool read = false;
    for (const auto& line : log) {
      if (line.starts_with(L"CreateWebResourceResponse(")) response = &line;
      deferred = deferred || line == L"GetDeferral";
      put = put || line == L"put_Response";
      completed = completed || line == L"Deferral.Complete";
      read = read || line == L"Content.Read";
    }
    // Answered within the event, or later through its deferral.
    if (!response || !put || (deferred && !completed)) {
      if (last) fail(row, "the request was never finished", log);
      return false;
    }
    switch (row.outcome) {
      case Outcome::answered:
        if (!response->starts_with(L"CreateWebResourceResponse(200|") || !contains(*response, L"Bridge-Response: ok") ||
            !contains(*response, row.text)) {
          fail(row, "not answered with the reply", log);
        }
        break;
      case Outcome::error_text:
        // An error status, or a command's failure (200 with the error mark).
        if ((response->starts_with(L"CreateWebResourceResponse(200|") &&
             !contains(*response, L"Bridge-Response: error")) ||
            !contains(*response, row.text)) {
          fail(row, "not answered with the error text", log);
        }
        if (row.body == Body::over_cap && read) fail(row, "the body over the cap was read", log);
        break;
      case Outcome::unanswered:
        // The engine's request ends with the runtime's bare refusal, nothing of the bridge in it.
        if (*response != L"CreateWebResourceResponse(403|Forbidden||)") fail(row, "the request was answered", log);
        if (read) fail(row, "the refused request's body was read", log);
        break;
    }
    if (references != let_go)
      fail(row, "the host still holds the request (" + std::to_string(references) + " references)", log);
    return true;
  }
  const std::wstring callback = L"runCallback(21,";
  const std::wstring error = L"runCallback(22,";
  bool replied = false;
  const std::wstring* seen = nullptr;
  for (const auto& line : log) {
    if (!line.starts_with(L"ExecuteScript(")) continue;
    if (contains(line, callback) || contains(line, error) || contains(line, L"console.error")) {
      replied = true;
      seen = &line;
    }
  }
  switch (row.outcome) {
    case Outcome::answered:
      if (!replied) break;
      if (!contains(*seen, callback) || !contains(*seen, row.text)) fail(row, "not answered with the reply", log);
      return true;
    case Outcome::error_text:
      if (!replied) break;
      if (contains(*seen, callback) || !contains(*seen, row.text)) fail(row, "not answered with the error text", log);
      return true;
    case Outcome::unanswered:
      if (replied) {
        fail(row, "the message was answered", log);
        return true;
      }
      return last;
  }
  if (last) fail(row, "no answer", log);
  return false;
}

// The page's part, played on the program's own thread between its window messages.
void CALLBACK play_rows(HWND, UINT, UINT_PTR, DWORD) {
  ++tick;
  if (tick > 2000) {
    std::fputs("the rows did not finish in time\n", stderr);
    ++failures;
    finish();
  }
  const FakeRuntimeRecord* runtime = record();
  if (!runtime) return;
  if (key.empty()) {
    // The web view navigates to the application, whose document commits.
    for (const auto& line : runtime->log) {
      if (line.starts_with(L"Navigate(")) app_url = line.substr(9, line.size() - 10);
      const std::wstring_view marker = L"let invokeKey = \"";
      if (const auto at = line.find(marker); at != std::wstring::npos)
        key = line.substr(at + marker.size(), line.find(L'"', at + marker.size()) - at - marker.size());
    }
    if (app_url.empty() || key.empty()) {
      key.clear();
      return;
    }
    app_origin = app_url.substr(0, app_url.find(L'/', 8));
    runtime_function<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(app_url.c_str(), 1);
    runtime_function<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(1, FALSE);
    runtime_function<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed")(1, TRUE, 0, 200);
    // What a request's arguments hold once the host has let go of them: a request on the asset
    // scheme, answered at once.
    runtime_function<FakeRuntimeRequestFunction>("fake_runtime_request")(
        L"GET", L"http://frontend.localhost/index.html", L"", nullptr);
    let_go = runtime_function<FakeRuntimeRequestReferencesFunction>("fake_runtime_request_references")();
    row_started = 0;
    return;
  }
  if (row_started == 0) {
    if (next_row == std::size(rows)) finish();
    row_mark = runtime->log.size();
    row_started = tick;
    send(rows[next_row]);
    return;
  }
  const std::vector<std::wstring> log(runtime->log.begin() + static_cast<std::ptrdiff_t>(row_mark), runtime->log.end());
  const bool last = tick - row_started >= row_ticks;
  if (check(rows[next_row], log, last) || last) {
    ++next_row;
    row_started = 0;
  }
}

[[noreturn]] void play_the_table() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const auto root = std::filesystem::path(temp) / (L"quillbox-hostile-" + std::to_wstring(GetCurrentProcessId()));
  const auto folder = root / L"EBWebView" / L"x64";
  std::filesystem::create_directories(folder);
  runtime_dll = folder / L"EmbeddedBrowserWebView.dll";
  std::filesystem::copy_file(fake_runtime_dll(), runtime_dll, std::filesystem::copy_options::overwrite_existing);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", root.c_str());
  // The start-up update meets a closed port at once.
  SetEnvironmentVariableW(L"HTTPS_PROXY", L"http://127.0.0.1:9");
  SetEnvironmentVariableW(L"HTTP_PROXY", L"http://127.0.0.1:9");
  over_cap_text.assign(over_cap_size, 'a');
  SetTimer(nullptr, 0, 50, play_rows);
  detail::run_with([] { return build_context(); });
  std::fputs("the program ended before the rows were played\n", stderr);
  ExitProcess(2);
}

TEST(HostilePageTableDeathTest, EveryRowGetsItsOutcomeOnItsTransport) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  EXPECT_EXIT(play_the_table(), ::testing::ExitedWithCode(0), ::testing::HasSubstr("rows played, 0 failed"));
}

}  // namespace
}  // namespace quillbox::app
