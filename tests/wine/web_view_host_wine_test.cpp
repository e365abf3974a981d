// SPDX-License-Identifier: MIT
// The Win32 web view host on the stand-in runtime DLL (a fixed-version runtime folder named by
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER): what it asks of the environment, the controller, the web
// view and its settings, in which order; the page's messages; the page closing itself; and the
// failures that come before any runtime call.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/status_page.hpp"
#include "win32/host/native_window.hpp"
#include "fake_webview2_runtime.hpp"
#include "stand_in_runtime_test.hpp"
#include "host/event_loop.hpp"
#include "host/web_view_host.hpp"
#include "win32/host/message_hook.hpp"
#include "win32/webview2/runtime_presence.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {
namespace {

using namespace std::chrono_literals;

// The host's scripts run in the top-level document of a web address only.
constexpr wchar_t main_frame_guard[] =
    L"if (window === window.top && (location.protocol === 'https:' || location.protocol === 'http:')) {";

// A file of the build machine, reached through Wine's drive for the Unix root.
std::filesystem::path unix_file(const char* path) {
  // Joining by string gives, for example, Z:/src/file.js from /src/file.js. The argument has to be
  // an absolute Unix path: without the leading slash the result would be relative to the current
  // folder of drive Z.
  return std::filesystem::path(L"Z:" + std::filesystem::path(path).wstring());
}

// The page's message channel as the source tree has it (ASCII text).
std::wstring message_channel_script() {
  // Binary mode keeps the line ends as the file has them. The result is compared character for
  // character with what the host installed, so a CR LF folded into LF would already be a mismatch.
  std::ifstream in(unix_file(QUILLBOX_SOURCE_DIR "/src/win32/web_view/webview2_message_channel.js"), std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  // Each byte becomes one wchar_t, which is right for ASCII alone: a character of several UTF-8
  // bytes would turn into several wrong ones. A file that cannot be opened gives an empty string,
  // so the caller checks for that before comparing.
  return std::wstring(text.begin(), text.end());
}

// The fixture of all tests here. A test usually creates a view, notes the length of the runtime's
// log as a mark, raises events through the DLL's entry points and then looks at the log lines
// after the mark. The log lives in the DLL and outlasts a view, so without the mark a count would
// take in the calls of creation and of earlier views.
class WebViewHostOnFakeRuntime : public test::StandInRuntimeTest {
 protected:
  // The tag gives the folder quillbox-wvh-<process id>, the same for each test of one process.
  // That keeps the DLL's path the same too, so SetUp finds an already loaded runtime by that path
  // and does not copy over its file.
  WebViewHostOnFakeRuntime() : StandInRuntimeTest(L"wvh", "Quillbox web view test") {}

  // The settings the tests start from; the expected log of the first test spells out what they
  // lead to. Tests that need a handler of their own put it in schemes[0], so "ipc" has to stay the
  // first scheme.
  WebViewOptions options() {
    WebViewOptions out;
    out.label = "main";
    out.url = "https://app.example/start";
    // Two levels that do not exist yet, so creating the view has to make the parent as well.
    out.data_directory = m_root / L"profile" / L"com.example.app";
    // Two scripts, so that the log shows their order and that each gets a guard of its own.
    out.scripts = {"window.first = 1;", "window.second = 2;"};
    // This handler lets go of both the request and the responder, which leaves the request
    // unanswered. "frontend" below has no handler at all, and the host answers that itself with a
    // 404.
    out.schemes.push_back({"ipc", [](base::SchemeRequest, base::SchemeResponder) {}, nullptr});
    out.schemes.push_back({"frontend", nullptr, nullptr});
    // The views are stored as strings here because the test reads them after the call. The handler
    // holds the fixture, which outlives the web views that the test bodies keep as locals.
    out.message_handler = [this](std::string_view page_url, std::string_view text) {
      m_messages.emplace_back(page_url, text);
    };
    // Seen in the log as Profile.PreferredColorScheme=2.
    out.theme = Theme::dark;
    return out;
  }

  // A view with the host's status screen and quick recovery: retries at once, a loading notice
  // only where a test asks for one.
  WebViewOptions recovering() {
    // The two timeouts of an hour keep the notice and the commit limit out of a test that lasts
    // seconds, so the calls in the log come from the events it raised. The retry delay of zero
    // makes a reload follow at once instead of slowing the test.
    WebViewOptions out = options();
    out.render_status = [](const StatusScreen& screen) { return app::render_status_page("Quillbox", screen); };
    out.recovery.loading_notice_after = std::chrono::hours(1);
    out.recovery.commit_timeout = std::chrono::hours(1);
    out.recovery.retry_delays = {std::chrono::seconds(0)};
    out.document_ended = [this] { ++m_documents_ended; };
    return out;
  }

  // One step of a script run inside the event loop: it runs once `ready` holds (checked every
  // few milliseconds, for at most ten seconds or so), after everything the step before it posted.
  struct Step {
    // The action itself. An ASSERT inside it returns from this function alone: the test is marked
    // failed, and the steps after it still run.
    std::function<void()> run;
    // Asked again on each poll, so it should have no side effects. The default lets the step run
    // as soon as its turn comes.
    std::function<bool()> ready = [] { return true; };
    // Waited before `ready` is first asked. A step with an empty action and a delay thus gives the
    // host time for something that should not happen.
    std::chrono::milliseconds after{0};
  };

  // A loop runs once on this back end: the whole script runs inside one run.
  void run_steps(std::vector<Step> steps) { run_steps(m_loop, std::move(steps)); }
  // The runner is one function that schedules itself again for the next poll or step. Timers and
  // posted tasks hold it by a shared pointer, while it knows itself by a weak one: a strong
  // capture would be a cycle and would keep the script and its captures alive for good.
  static void run_steps(EventLoop& loop, std::vector<Step> steps) {
    auto script = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t, int)>>();
    *next = [&loop, script, weak_next = std::weak_ptr<std::function<void(std::size_t, int)>>(next)](std::size_t index,
                                                                                                    int polls) {
      // The strong reference taken here goes into the next timer or task, which keeps the runner
      // alive until that has run.
      auto self = weak_next.lock();
      if (!self) return;
      // Past the last step the loop is asked to quit, which lets run() below return to the test.
      if (index == script->size()) {
        loop.quit();
        return;
      }
      const Step& step = (*script)[index];
      // A step that is not ready polls again with the same index. Once the polls are used up it
      // falls through: the failure is recorded and the step runs all the same, so the script
      // reaches its end instead of hanging the test.
      if (!step.ready() && polls < 1000) {
        loop.start_timer(10ms, [self, index, polls] { (*self)(index, polls + 1); });
        return;
      }
      EXPECT_TRUE(step.ready()) << "step " << index << " never became ready";
      step.run();
      // The next step comes after what this one posted.
      const auto after = index + 1 < script->size() ? (*script)[index + 1].after : 0ms;
      (void)loop.post(
          [&loop, self, index, after] { loop.start_timer(after, [self, index] { (*self)(index + 1, 0); }); });
    };
    // The first step's delay is taken here, since the runner takes only the delay of a following
    // step. The script must hold at least one step, because front() of an empty vector is
    // undefined.
    loop.start_timer(script->front().after, [next] { (*next)(0, 0); });
    loop.run();
  }

  // Returns a copy, so the lines stay put while the runtime goes on logging. A mark beyond the end
  // is cut to the log's length and gives an empty list.
  std::vector<std::wstring> log_since(std::size_t mark) const {
    const auto& log = record().log;
    return std::vector<std::wstring>(log.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log.size())), log.end());
  }
  // Counts by prefix, so the parenthesis in a prefix matters: "Navigate(" does not match a line
  // that starts with "NavigateToString(", which is how a load of the application is told from a
  // status screen.
  std::size_t count_since(std::size_t mark, std::wstring_view prefix) const {
    std::size_t count = 0;
    for (const auto& line : log_since(mark))
      if (line.starts_with(prefix)) ++count;
    return count;
  }
  // Later matches overwrite earlier ones, so the newest screen wins. An empty string means that no
  // screen was shown since the mark.
  std::wstring last_status_document(std::size_t mark) const {
    std::wstring found;
    for (const auto& line : log_since(mark))
      if (line.starts_with(L"NavigateToString(")) found = line;
    return found;
  }

  // The application's first document, as the runtime reports it.
  void load_the_app(UINT64 id) {
    // The same id in all three reports ties them to one navigation: it starts, its document
    // commits, and it completes with success, no web error and HTTP status 200. A failed ASSERT
    // leaves this helper, not the test that called it.
    ASSERT_EQ(raise<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(
                  L"https://app.example/start", id),
              S_OK);
    ASSERT_EQ(raise<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(id, FALSE), S_OK);
    ASSERT_EQ(raise<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed")(id, TRUE, 0, 200),
              S_OK);
  }

  // The status screen's own document commits, as the runtime reports a NavigateToString.
  void load_the_status_document(UINT64 id) {
    // The same three reports as for the application, with about:blank as the address. Tests give
    // it an id of its own, so that it counts as another navigation.
    ASSERT_EQ(raise<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(L"about:blank", id),
              S_OK);
    ASSERT_EQ(raise<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(id, FALSE), S_OK);
    ASSERT_EQ(raise<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed")(id, TRUE, 0, 200),
              S_OK);
  }

  // Holds the window on screen for a screenshot when QUILLBOX_TEST_HOLD_MS asks for it.
  static std::chrono::milliseconds hold_for_screenshot() {
    // An unset variable or one without digits gives 0, so a normal run does not wait. The result
    // serves as the delay of a step, which keeps the loop running and the window painted while it
    // is held.
    const char* hold = std::getenv("QUILLBOX_TEST_HOLD_MS");
    return std::chrono::milliseconds(hold ? std::atoi(hold) : 0);
  }

  // What the message handler was given, in order of arrival: the sender's address first, then the
  // text.
  std::vector<std::pair<std::string, std::string>> m_messages;
  // Counts calls of document_ended. The commit of a document raises it too, so tests reset it or
  // note its value after the load and before the event they look at.
  int m_documents_ended = 0;
};

// The whole creation is compared call by call, so one call added, dropped or moved in the host
// fails here and the list below has to follow. The later parts use the same view in turn:
// messages, a script that waits, then the page closing itself, which has to come last.
TEST_F(WebViewHostOnFakeRuntime, CreatesTheWebViewStepByStep) {
  auto view = WebViewHost::create(m_loop, *m_window, options());
  ASSERT_TRUE(view) << view.error().text;
  EXPECT_TRUE((*view)->exists());
  EXPECT_TRUE(std::filesystem::is_directory(m_root / L"profile" / L"com.example.app")) << "made with its parents";

  // A reference to the DLL's live record, not a snapshot: calls made further down show up in it
  // without asking again.
  const FakeRuntimeRecord& runtime = record();
  EXPECT_EQ(runtime.kind, 1) << "a fixed-version folder";
  EXPECT_EQ(std::filesystem::path(runtime.user_data_folder),
            (m_root / L"profile" / L"com.example.app").make_preferred());
  EXPECT_EQ(
      runtime.arguments,
      L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(runtime.target_version, L"143.0.3650.58");

  // The bounds are built from the size the window really got, not from the 640 by 480 the fixture
  // asked for, so the test holds whatever the system made of that request.
  const PhysicalSize size = m_window->inner_size();
  const std::wstring channel = message_channel_script();
  // An unreadable source file would otherwise show up below as a puzzling difference in one long
  // log line.
  ASSERT_FALSE(channel.empty());
  // The order carries meaning: event handlers, schemes and scripts are all in place before
  // Navigate, since a script added for new documents does not run in one that already exists. The
  // message channel comes before the application's scripts. In the two guarded scripts the last
  // brace closes the guard's block, and the parenthesis after it belongs to the log line.
  const std::vector<std::wstring> expected = {
      L"Environment5.add_BrowserProcessExited",
      L"Environment10.CreateCoreWebView2ControllerOptions",
      L"ControllerOptions.IsInPrivateModeEnabled=0",
      L"Environment10.CreateCoreWebView2ControllerWithOptions",
      L"Controller.Bounds=0,0," + std::to_wstring(size.width) + L"," + std::to_wstring(size.height),
      L"Profile.PreferredColorScheme=2",
      L"Settings.IsStatusBarEnabled=0",
      L"Settings.AreDefaultContextMenusEnabled=1",
      L"Settings.IsZoomControlEnabled=0",
      L"Settings.AreDevToolsEnabled=0",
      L"Settings.IsScriptEnabled=1",
      L"Settings.IsGeneralAutofillEnabled=1",
      L"Settings.IsPinchZoomEnabled=0",
      L"Settings.IsSwipeNavigationEnabled=0",
      L"Settings.IsNonClientRegionSupportEnabled=1",
      L"add_WindowCloseRequested",
      L"add_ContentLoading",
      L"add_NavigationCompleted",
      L"add_NavigationStarting",
      L"add_DownloadStarting",
      L"add_SourceChanged",
      L"add_ProcessFailed",
      std::wstring(L"AddScriptToExecuteOnDocumentCreated(") + channel + L")",
      L"add_WebMessageReceived",
      L"AddWebResourceRequestedFilterWithRequestSourceKinds(http://ipc.localhost/*,0,1)",
      L"AddWebResourceRequestedFilterWithRequestSourceKinds(http://frontend.localhost/*,0,1)",
      L"add_WebResourceRequested",
      std::wstring(L"AddScriptToExecuteOnDocumentCreated(") + main_frame_guard + L"\nwindow.first = 1;\n})",
      std::wstring(L"AddScriptToExecuteOnDocumentCreated(") + main_frame_guard + L"\nwindow.second = 2;\n})",
      L"Navigate(https://app.example/start)",
      L"Controller.IsVisible=1",
      L"Controller.MoveFocus=0",
      L"Controller.add_GotFocus",
      L"Controller.add_LostFocus",
      L"Controller.add_AcceleratorKeyPressed",
  };
  // The sizes have to match before the loop, which indexes the log by the positions of the
  // expected list.
  ASSERT_EQ(runtime.log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(runtime.log[i], expected[i]) << "call " << i;
  // The channel script as this host installed it, for the attacks that node runs on it
  // (webview2_installed_channel_script in CMakeLists.txt).
  {
    // The position is looked up in the expected list, which lines up with the log. A miss would
    // give the list's size, and as the log is equally long the check below would stop the test
    // before it reads past the end.
    const auto channel_call = static_cast<std::size_t>(
        std::find(expected.begin(), expected.end(), L"AddScriptToExecuteOnDocumentCreated(" + channel + L")") -
        expected.begin());
    ASSERT_LT(channel_call, runtime.log.size());
    const std::wstring& installed = runtime.log[channel_call];
    const std::wstring prefix = L"AddScriptToExecuteOnDocumentCreated(";
    ASSERT_TRUE(installed.starts_with(prefix) && installed.ends_with(L")"));
    // Cuts the call's name with its opening parenthesis from the front and one closing parenthesis
    // from the end: a line "AddScriptToExecuteOnDocumentCreated(abc)" leaves "abc".
    const std::wstring script = installed.substr(prefix.size(), installed.size() - prefix.size() - 1);
    std::ofstream out(unix_file(QUILLBOX_BINARY_DIR "/tests/wine/installed_webview2_message_channel.js"),
                      std::ios::binary);
    // Undoes the widening of message_channel_script, one byte for each character, which again
    // relies on the script being ASCII.
    for (const wchar_t c : script) out.put(static_cast<char>(c));
    ASSERT_TRUE(out.good());
  }

  // The page's message channel reaches the handler with the sending document's address.
  const auto post =
      test::runtime_function<FakeRuntimePostMessageFunction>(runtime_module(), "fake_runtime_post_message");
  // The handler runs inside this call, so the message is there to check without a run of the loop.
  ASSERT_EQ(post(L"https://app.example/start", L"{\"cmd\":\"greet\"}"), S_OK);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].first, "https://app.example/start");
  EXPECT_EQ(m_messages[0].second, "{\"cmd\":\"greet\"}");
  // The sender is the message's own document, whatever the view shows: a frame of another
  // origin is named as itself, and a message whose sender the runtime cannot name is dropped.
  ASSERT_EQ(post(L"https://evil.example/frame.html", L"{\"cmd\":\"greet\"}"), S_OK);
  ASSERT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(m_messages[1].first, "https://evil.example/frame.html");
  // An empty address stands for a sender the runtime cannot name. The call still succeeds, and the
  // count below stays at 2.
  ASSERT_EQ(post(L"", L"{\"cmd\":\"greet\"}"), S_OK);
  EXPECT_EQ(m_messages.size(), 2u);

  // Scripts wait for the first document; none has loaded in the stand-in.
  const std::size_t before = runtime.log.size();
  // True means that the script was accepted, not that it ran: the unchanged log shows that nothing
  // reached the runtime yet.
  EXPECT_TRUE((*view)->eval_script("window.reply(1)"));
  EXPECT_EQ(runtime.log.size(), before);

  // The page closes itself: the web view goes, after the runtime's callback has returned.
  const auto close =
      test::runtime_function<FakeRuntimeCloseRequestFunction>(runtime_module(), "fake_runtime_close_request");
  ASSERT_EQ(close(), S_OK);
  // The quit is queued behind the work that the close request queued, so the loop takes the view
  // down first and then ends. Without this run the view would still be there.
  ASSERT_TRUE(m_loop.post([this] { m_loop.quit(); }));
  m_loop.run();
  EXPECT_FALSE((*view)->exists());
  EXPECT_FALSE((*view)->current_url());
  EXPECT_EQ(runtime.log.back(), L"Controller.Close");
  EXPECT_FALSE(m_window->is_destroyed()) << "the native window stays";
  // A view that is gone refuses the script, whereas the living one above accepted a script it
  // could not run yet.
  EXPECT_FALSE((*view)->eval_script("1"));
}

// Address changes and focus changes are raised straight through the DLL, and the host passes both
// on within the call, so no loop is run here.
TEST_F(WebViewHostOnFakeRuntime, FollowsThePagesAddressAndFocus) {
  std::vector<bool> focus;
  m_window->add_listener([&focus](const WindowEvent& event) {
    if (const auto* focused = std::get_if<WindowFocused>(&event)) focus.push_back(focused->focused);
  });
  auto view = WebViewHost::create(m_loop, *m_window, options());
  ASSERT_TRUE(view) << view.error().text;

  // History within the document moves the address without a navigation.
  const auto change =
      test::runtime_function<FakeRuntimeSourceChangeFunction>(runtime_module(), "fake_runtime_source_change");
  // The first change moves only the part after the #, the second the path and the query; both have
  // to show in current_url at once.
  ASSERT_EQ(change(L"https://app.example/start#/documents/7"), S_OK);
  EXPECT_EQ((*view)->current_url(), "https://app.example/start#/documents/7");
  ASSERT_EQ(change(L"https://app.example/viewer?id=7"), S_OK);
  EXPECT_EQ((*view)->current_url(), "https://app.example/viewer?id=7");

  // The web view's focus is the window's; a repeat of the state already told is not told again.
  const auto focus_change =
      test::runtime_function<FakeRuntimeFocusChangeFunction>(runtime_module(), "fake_runtime_focus_change");
  // Creating the view moves the focus as well, and what that told the listener is not part of this
  // check.
  focus.clear();
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  // Whatever the window's activation told first, the changes after it arrive once each.
  while (!focus.empty() && !focus.front()) focus.erase(focus.begin());
  // The six calls FALSE, TRUE, TRUE, FALSE, FALSE, TRUE shrink to false, true, false, true once
  // repeats are left out. Whether the first false is told depends on the state before it, so the
  // loop above drops it and three changes remain.
  EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));

  // Once the window is gone, the runtime's late focus news reaches no one.
  m_window->destroy();
  focus.clear();
  EXPECT_EQ(focus_change(FALSE), S_OK);
  EXPECT_TRUE(focus.empty());
}

TEST_F(WebViewHostOnFakeRuntime, SchemeRequestsAreAnsweredThroughADeferral) {
  // Both are declared before the view because its handler refers to them: they are destroyed after
  // it.
  std::optional<base::SchemeRequest> seen;
  base::SchemeResponder pending;
  WebViewOptions with_handler = options();
  with_handler.schemes[0].handler = [&](base::SchemeRequest request, base::SchemeResponder responder) {
    seen = std::move(request);
    // Moving the responder out of the handler is what keeps the request open once the handler
    // returns.
    pending = std::move(responder);
  };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(with_handler));
  ASSERT_TRUE(view) << view.error().text;
  const FakeRuntimeRecord& runtime = record();
  const auto request = test::runtime_function<FakeRuntimeRequestFunction>(runtime_module(), "fake_runtime_request");
  // Unlike log_since this does not cut the mark, so it has to be one taken earlier from the same
  // log.
  const auto log_from = [&runtime](std::size_t first) {
    return std::vector<std::wstring>(runtime.log.begin() + static_cast<std::ptrdiff_t>(first), runtime.log.end());
  };

  // A command on the bridge scheme: read whole, handed over, answered later from another thread.
  std::size_t mark = runtime.log.size();
  ASSERT_EQ(
      request(L"POST", L"http://ipc.localhost/greet",
              L"Content-Type: application/json\nOrigin: https://app.example\nBridge-Callback: 7", "{\"name\":\"Ada\"}"),
      S_OK);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->url, "http://ipc.localhost/greet");
  const base::HttpHeaders headers = {
      {"Content-Type", "application/json"}, {"Origin", "https://app.example"}, {"Bridge-Callback", "7"}};
  EXPECT_EQ(seen->headers, headers);
  EXPECT_EQ(std::string(seen->body.begin(), seen->body.end()), "{\"name\":\"Ada\"}");
  // The body is read before the deferral is taken, and no response has been made although the
  // handler has already returned.
  EXPECT_EQ(log_from(mark), (std::vector<std::wstring>{L"Request.get_Content", L"Content.Read", L"GetDeferral"}))
      << "no answer yet";

  mark = runtime.log.size();
  // The responder is called on a thread that is not the UI thread. The join comes before the log
  // is read, so the two threads do not touch it at the same time.
  std::thread worker([&] {
    const std::string body = "\"Hello, Ada\"";
    pending(base::SchemeResponse{200,
                                 {{"Content-Type", "application/json"}, {"Bridge-Response", "ok"}},
                                 std::vector<std::uint8_t>(body.begin(), body.end())});
  });
  worker.join();
  EXPECT_EQ(runtime.log.size(), mark) << "the answer waits for the UI thread";
  // The answer was queued on the loop by the worker. This quit stands behind it, so the response
  // is made before the loop ends.
  ASSERT_TRUE(m_loop.post([this] { m_loop.quit(); }));
  m_loop.run();
  // The logged response reads status, reason, headers and body, divided by bars. The deferral is
  // completed last, because that tells the runtime to take the response that was put.
  EXPECT_EQ(
      log_from(mark),
      (std::vector<std::wstring>{
          L"CreateWebResourceResponse(200|OK|Content-Type: application/json\r\nBridge-Response: ok|\"Hello, Ada\")",
          L"put_Response", L"Deferral.Complete"}));

  // The asset scheme has no handler here: 404 at once, no deferral.
  mark = runtime.log.size();
  // Host names do not depend on case, so the capitals have to match the scheme as well.
  ASSERT_EQ(request(L"GET", L"http://FRONTEND.localhost/index.html", L"", nullptr), S_OK);
  EXPECT_EQ(log_from(mark),
            (std::vector<std::wstring>{L"CreateWebResourceResponse(404|Not Found|Content-Type: text/plain|)",
                                       L"put_Response"}));

  // Anything else is not the host's business.
  mark = runtime.log.size();
  // Two near misses: the scheme's host inside the path of another address, and a host that merely
  // begins with it. Matching by a plain search or by prefix would catch one of them.
  ASSERT_EQ(request(L"GET", L"https://app.example/ipc.localhost/x", L"", nullptr), S_OK);
  ASSERT_EQ(request(L"GET", L"http://ipc.localhost.example/x", L"", nullptr), S_OK);
  EXPECT_TRUE(log_from(mark).empty());
}

// A scheme request as different senders make it: what the host answers itself, what reaches the
// handler, and whether the body stream was touched at all.
struct BodyCase {
  const char* name;
  // What may_read_body returns. A no does not refuse the request: the handler still gets it, with
  // an empty body.
  bool gate_allows;
  std::uint64_t stated_size;  // 0: the body's true size
  std::int32_t source_kind;   // -1: a runtime that does not tell
  const wchar_t* extra_header;
  int answered_status;  // 0: handed to the handler
  bool content_opened;  // the request's body stream was asked for (its stated size looked at)
  bool body_read;
};

TEST_F(WebViewHostOnFakeRuntime, SchemeBodiesAreReadOnlyForKnownSendersAndWithinTheCap) {
  // One byte more than allowed, the smallest size that has to be refused.
  const std::uint64_t over_cap = max_web_request_body + 1;
  // Together the rows fix the order of the checks. Workers get a 403 before the body is opened. A
  // Content-Length over the cap gives 413 unopened, also when the number is too long for 64 bits.
  // A closed gate wins over a huge stated size, which is then not looked at. Last comes the
  // stream's own size, which needs the body opened but not read. 67108865 is 64 * 1024 * 1024 + 1.
  const BodyCase cases[] = {
      {"the app's page", true, 0, 1, L"", 0, true, true},
      {"a runtime that does not tell the source", true, 0, -1, L"", 0, true, true},
      {"a remote origin: the gate says no", false, 0, 1, L"", 0, false, false},
      {"a remote origin with a huge stated body", false, over_cap, 1, L"", 0, false, false},
      {"a body stated over the cap", true, over_cap, 1, L"", 413, true, false},
      {"a Content-Length over the cap", true, 0, 1, L"\nContent-Length: 67108865", 413, false, false},
      {"a Content-Length of absurd length", true, 0, 1, L"\nContent-Length: 99999999999999999999999", 413, false,
       false},
      {"a shared worker", true, 0, 2, L"", 403, false, false},
      {"a service worker", true, 0, 4, L"", 403, false, false},
  };
  // The gate reads this by reference, so one view serves all cases and each of them just changes
  // the value.
  bool allow = true;
  std::vector<base::SchemeRequest> heads;
  std::vector<base::SchemeRequest> handled;
  WebViewOptions with_handler = options();
  with_handler.schemes[0].handler = [&](base::SchemeRequest request, base::SchemeResponder) {
    handled.push_back(std::move(request));
  };
  with_handler.schemes[0].may_read_body = [&](const base::SchemeRequest& head) {
    // A copy of what the gate was shown, kept to prove below that it had no body at that point.
    heads.push_back(head);
    return allow;
  };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(with_handler));
  ASSERT_TRUE(view) << view.error().text;
  const FakeRuntimeRecord& runtime = record();
  const auto request = test::runtime_function<FakeRuntimeRequestFunction>(runtime_module(), "fake_runtime_request");
  const auto request_options =
      test::runtime_function<FakeRuntimeRequestOptionsFunction>(runtime_module(), "fake_runtime_request_options");

  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    allow = c.gate_allows;
    // The view and its handlers are shared by the cases, so what the case before left here would
    // be counted again.
    heads.clear();
    handled.clear();
    // Stays set in the runtime until it is changed, for this request and for later ones.
    request_options(c.stated_size, c.source_kind);
    const std::size_t mark = runtime.log.size();
    const std::wstring headers =
        std::wstring(L"Content-Type: application/json\nOrigin: https://app.example") + c.extra_header;
    ASSERT_EQ(request(L"POST", L"http://ipc.localhost/greet", headers.c_str(), "{\"name\":\"Ada\"}"), S_OK);
    const std::vector<std::wstring> log(runtime.log.begin() + static_cast<std::ptrdiff_t>(mark), runtime.log.end());
    const auto logged = [&log](std::wstring_view prefix) {
      for (const auto& line : log)
        if (line.starts_with(prefix)) return true;
      return false;
    };
    EXPECT_EQ(logged(L"Request.get_Content"), c.content_opened);
    EXPECT_EQ(logged(L"Content.Read"), c.body_read);
    for (const auto& head : heads) EXPECT_TRUE(head.body.empty()) << "the gate sees no body";
    // Cases that the host answers itself end in this branch: the handler has seen nothing, a
    // response of the right status is logged, and no deferral was needed as the answer is made
    // within the call.
    if (c.answered_status != 0) {
      EXPECT_TRUE(handled.empty());
      const auto response = std::find_if(log.begin(), log.end(), [](const std::wstring& line) {
        return line.starts_with(L"CreateWebResourceResponse(");
      });
      ASSERT_NE(response, log.end()) << "answered by the host itself";
      EXPECT_TRUE(response->starts_with(L"CreateWebResourceResponse(" + std::to_wstring(c.answered_status) + L"|"));
      if (c.answered_status == 413) {
        EXPECT_TRUE(
            response->ends_with(L"Content-Type: text/plain\r\nAccess-Control-Allow-Origin: *|request body too large)"));
      }
      EXPECT_FALSE(logged(L"GetDeferral"));
      continue;
    }
    ASSERT_EQ(heads.size(), 1u) << "the gate is asked once, before the body";
    EXPECT_EQ(heads[0].method, "POST");
    EXPECT_EQ(heads[0].url, "http://ipc.localhost/greet");
    ASSERT_EQ(handled.size(), 1u);
    const std::string body(handled[0].body.begin(), handled[0].body.end());
    // The request carried the same body in each case. With the gate closed the handler sees an
    // empty one, as if there had been none.
    EXPECT_EQ(body, c.gate_allows ? "{\"name\":\"Ada\"}" : "");
  }
  // Back to the true size and an untold source. The runtime stays loaded for the process, so later
  // tests would inherit the last case's values.
  request_options(0, -1);
}

// A request the handler drops without an answer (the bridge refuses a wrong key so) is still
// completed, from the UI thread or from another, with no bridge reply and nothing the page may
// read; the host keeps neither the request nor its body.
TEST_F(WebViewHostOnFakeRuntime, ARequestDroppedUnansweredIsCompletedAndLetGo) {
  base::SchemeResponder pending;
  // Chooses who lets go of the responder. While it is false the handler's parameter dies on
  // return, so the request is dropped at once; when it is true the responder moves out and lives
  // on.
  bool keep = false;
  WebViewOptions with_handler = options();
  with_handler.schemes[0].handler = [&](base::SchemeRequest, base::SchemeResponder responder) {
    if (keep) pending = std::move(responder);
  };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(with_handler));
  ASSERT_TRUE(view) << view.error().text;
  const FakeRuntimeRecord& runtime = record();
  const auto request = raise<FakeRuntimeRequestFunction>("fake_runtime_request");
  const auto references = raise<FakeRuntimeRequestReferencesFunction>("fake_runtime_request_references");
  // What a request the host answers at once, and never holds, is left with.
  ASSERT_EQ(request(L"GET", L"http://frontend.localhost/index.html", L"", nullptr), S_OK);
  const ULONG let_go = references();
  const std::vector<std::wstring> completed{L"CreateWebResourceResponse(403|Forbidden||)", L"put_Response",
                                            L"Deferral.Complete"};
  const std::wstring headers = L"Content-Type: application/json\nOrigin: https://app.example\nBridge-Invoke-Key: wrong";

  // The worker's case is the one that runs m_loop, and it does so once, as a loop can run only a
  // single time here.
  for (const bool from_worker : {false, true}) {
    SCOPED_TRACE(from_worker ? "dropped on another thread" : "dropped at once");
    keep = from_worker;
    const std::size_t mark = runtime.log.size();
    ASSERT_EQ(request(L"POST", L"http://ipc.localhost/greet", headers.c_str(), "{\"name\":\"Ada\"}"), S_OK);
    if (from_worker) {
      EXPECT_EQ(references(), let_go + 1) << "held while the handler has the responder";
      // The responder moves into the thread and is cleared there, so its last owner goes on a
      // thread that is not the UI thread. The join makes sure of that before the loop runs.
      std::thread([responder = std::move(pending)]() mutable { responder = nullptr; }).join();
      ASSERT_TRUE(m_loop.post([this] { m_loop.quit(); }));
      m_loop.run();
    }
    const std::vector<std::wstring> log(runtime.log.begin() + static_cast<std::ptrdiff_t>(mark), runtime.log.end());
    ASSERT_GE(log.size(), completed.size());
    // Just the last three lines are compared, because the log of this request begins with the
    // reading of its body. The size check above keeps the iterator inside the log.
    EXPECT_EQ(std::vector<std::wstring>(log.end() - static_cast<std::ptrdiff_t>(completed.size()), log.end()),
              completed);
    EXPECT_EQ(references(), let_go) << "the host still holds the request and its body";
  }
}

TEST_F(WebViewHostOnFakeRuntime, ANewMainFrameDocumentIsReported) {
  int committed = 0;
  WebViewOptions reporting = options();
  // Called on each commit, the first one included, so the count is 1 after the first document.
  reporting.document_ended = [&committed] { ++committed; };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(reporting));
  ASSERT_TRUE(view) << view.error().text;
  const auto loading =
      test::runtime_function<FakeRuntimeContentLoadingFunction>(runtime_module(), "fake_runtime_content_loading");
  const auto change =
      test::runtime_function<FakeRuntimeSourceChangeFunction>(runtime_module(), "fake_runtime_source_change");
  ASSERT_EQ(loading(), S_OK);
  EXPECT_EQ(committed, 1);
  // History within the document keeps the document.
  ASSERT_EQ(change(L"https://app.example/start#/documents/7"), S_OK);
  EXPECT_EQ(committed, 1);
  // The move to another address and the commit after it make a single report between them: the
  // count goes from 1 to 2, not to 3.
  ASSERT_EQ(change(L"https://other.example/"), S_OK);
  ASSERT_EQ(loading(), S_OK);
  EXPECT_EQ(committed, 2);
}

TEST_F(WebViewHostOnFakeRuntime, MenuKeysPressedInThePageReachTheWindowsAcceleratorTable) {
  auto view = WebViewHost::create(m_loop, *m_window, options());
  ASSERT_TRUE(view) << view.error().text;
  const HWND window = host::win32::native_window(*m_window);
  // F7 without modifier keys, giving command 40001.
  ACCEL entry{FVIRTKEY, VK_F7, 40001};
  const HACCEL table = CreateAcceleratorTableW(&entry, 1);
  ASSERT_NE(table, nullptr);
  // As the menu service does: the window's table translates key messages for the window.
  const auto hook = win32::add_message_hook([table](MSG& message) {
    // The key message is addressed to a window inside the top-level one, whereas the table's
    // command is meant for the top-level window, so its root is looked up first. True tells the
    // caller that the message was used up.
    return TranslateAcceleratorW(GetAncestor(message.hwnd, GA_ROOT), table, &message) != 0;
  });
  // Static because the window procedure below is a plain function pointer: its lambda can capture
  // nothing, but it may use a static. It outlives the test, hence the clear for a repeated run.
  static std::vector<WORD> commands;
  commands.clear();
  const SUBCLASSPROC record_commands = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR) -> LRESULT {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wparam));
    // Passes on the commands it recorded as well, so the window goes on working as before.
    return DefSubclassProc(hwnd, message, wparam, lparam);
  };
  ASSERT_TRUE(SetWindowSubclass(window, record_commands, 1, 0));

  const FakeRuntimeRecord& runtime = record();
  const auto key =
      test::runtime_function<FakeRuntimeAcceleratorKeyFunction>(runtime_module(), "fake_runtime_accelerator_key");
  std::size_t mark = runtime.log.size();
  // Key event 0 is a key going down. The last number is laid out like the lParam of a key message:
  // repeat count 1 in the low word and scan code 0x41 above it.
  ASSERT_EQ(key(0, VK_F7, 0x00410001), S_OK);
  // TranslateAcceleratorW sends WM_COMMAND and does not post it, so the command has arrived by the
  // time the call returns.
  EXPECT_EQ(commands, std::vector<WORD>{40001}) << "the menu's command";
  EXPECT_EQ(std::vector<std::wstring>(runtime.log.begin() + static_cast<std::ptrdiff_t>(mark), runtime.log.end()),
            std::vector<std::wstring>{L"AcceleratorKey.Handled=1"});

  // Keys no entry matches stay the page's.
  mark = runtime.log.size();
  ASSERT_EQ(key(0, VK_F8, 0x00420001), S_OK);
  // The same F7 on its way up: event 1, with the two top bits of 0xC0410001 set as in a WM_KEYUP.
  // The entry answers to the press alone, otherwise one stroke would give the command twice.
  ASSERT_EQ(key(1, VK_F7, static_cast<INT>(0xC0410001)), S_OK);
  EXPECT_EQ(commands, std::vector<WORD>{40001});
  EXPECT_EQ(runtime.log.size(), mark) << "not marked handled";

  RemoveWindowSubclass(window, record_commands, 1);
  // The hook goes before the table it uses is destroyed.
  win32::remove_message_hook(hook);
  DestroyAcceleratorTable(table);
}

// Zeroes a stretch of stack below the caller, lets the held environment creation complete while
// it lies there, and tells whether the completion left it alone.
__attribute__((noinline)) bool completion_leaves_the_stack_alone(FakeRuntimeCompleteEnvironmentFunction complete) {
  // The frames of the failed creation lay in this part of the stack, so a result written to one of
  // its old locals would land in this array. Volatile keeps the compiler from dropping the writes
  // and the checks, and the function is not inlined so that the array gets a frame of its own
  // below the caller's.
  volatile unsigned char guard[256 * 1024];
  for (auto& byte : guard) byte = 0;
  if (complete() != S_OK) return false;
  for (const auto& byte : guard)
    if (byte != 0) return false;
  return true;
}

TEST_F(WebViewHostOnFakeRuntime, AnEnvironmentThatCompletesAfterTheWaitEndedWritesNowhere) {
  // Loaded before the host does it, because the hold has to be set before the creation starts. The
  // same path gives the same module, so both sides share one state.
  const HMODULE module = LoadLibraryW(m_dll.c_str());  // the same module the host loads
  ASSERT_NE(module, nullptr);
  const auto hold = test::runtime_function<FakeRuntimeHoldEnvironmentFunction>(module, "fake_runtime_hold_environment");
  const auto complete =
      test::runtime_function<FakeRuntimeCompleteEnvironmentFunction>(module, "fake_runtime_complete_environment");
  // The wait for the environment ends early: the thread was asked to quit.
  hold(TRUE);
  // Leaves a quit request in this thread's queue, which the wait inside create comes upon.
  PostQuitMessage(0);
  auto view = WebViewHost::create(m_loop, *m_window, options());
  // Switched off before the first check that can leave the test, so a failure does not hold up the
  // environments of later tests. The creation already held stays pending until it is completed
  // below.
  hold(FALSE);
  ASSERT_FALSE(view);
  EXPECT_TRUE(view.error().text.starts_with("runtime error: failed to create webview: ")) << view.error().text;
  MSG quit{};
  // Also takes the request out of the queue, where it would end the message loop of a later test.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request was put back";
  // Now the runtime completes, in stack that the failed creation used.
  EXPECT_TRUE(completion_leaves_the_stack_alone(complete));
}

TEST_F(WebViewHostOnFakeRuntime, UnusableDataFolderFailsWithTheSystemText) {
  std::filesystem::create_directories(m_root);
  { std::ofstream(m_root / L"blocker") << "a file, not a folder"; }
  WebViewOptions blocked = options();
  // A folder cannot be made below a file, so creating the data directory fails whatever rights the
  // user has.
  blocked.data_directory = m_root / L"blocker" / L"profile";
  // Asking for the record needs the module, which is not loaded when this test is the first in its
  // process. The count then starts at 0.
  const std::size_t calls_before = GetModuleHandleW(m_dll.c_str()) ? record().log.size() : 0;
  auto view = WebViewHost::create(m_loop, *m_window, std::move(blocked));
  ASSERT_FALSE(view);
  const std::string& text = view.error().text;
  // A failure of the file system carries the system's own text and error number, unlike the failed
  // environment of the test before, whose text starts with "runtime error".
  EXPECT_FALSE(text.starts_with("runtime error")) << text;
  EXPECT_NE(text.find("(os error "), std::string::npos) << text;
  if (GetModuleHandleW(m_dll.c_str())) {
    EXPECT_EQ(record().log.size(), calls_before) << "the runtime was not asked";
  }
}

// The runtime's process failures, each raised on a view that shows the application: what the host
// does about it, seen in the runtime's log.
struct ProcessFailureCase {
  const char* name;
  // The failure kind as the runtime reports it; the names of the cases say which process each one
  // is.
  std::int32_t kind;
  bool browser_exit_reported;  // kind 0: the old browser process tells that it has gone
  bool document_ends;
  // 0 means that the old web view was kept, whether it was reloaded or left alone.
  int new_environments;  // made after the failure
  bool reloads;          // the application is navigated to again
};

// Runs each failure on a fresh view and loop in the same window. A lost renderer is a reload in
// place, a lost browser process means a new environment and controller, and the loss of a helper
// process is left to the runtime, without a reload and without the document counting as ended.
TEST_F(WebViewHostOnFakeRuntime, EachProcessFailureIsRecoveredFromOrLeftToTheRuntime) {
  const ProcessFailureCase cases[] = {
      {"the main frame's renderer exited: reloaded", 1, false, true, 0, true},
      {"the browser process exited: a new web view in the same window", 0, true, true, 1, true},
      {"the browser process exited and never said it had gone: the wait is bounded", 0, false, true, 1, true},
      {"a child frame's renderer exited", 3, false, false, 0, false},
      {"a utility process exited", 4, false, false, 0, false},
      {"the GPU process exited", 6, false, false, 0, false},
      {"an unknown process exited", 9, false, false, 0, false},
  };
  for (const ProcessFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A loop of its own per case: it runs once.
    EventLoop loop;
    auto view = WebViewHost::create(loop, *m_window, recovering());
    ASSERT_TRUE(view) << view.error().text;
    load_the_app(1);
    // The load just reported counted as a change of document, which is not what the case asks
    // about.
    m_documents_ended = 0;
    const int calls_before = record().calls;
    std::size_t mark = record().log.size();
    // The window's topmost child, remembered to show later that the new web view was put into the
    // same container.
    const HWND container_before = GetWindow(host::win32::native_window(*m_window), GW_CHILD);
    run_steps(
        loop,
        {
            {[&] { ASSERT_EQ(raise<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed")(c.kind), S_OK); }},
            {[&] {
              // When this report is left out, the step does nothing and the host has to go on
              // after a wait of its own; the last step's polling leaves it time for that.
              if (c.browser_exit_reported) {
                ASSERT_EQ(raise<FakeRuntimeBrowserProcessExitedFunction>("fake_runtime_browser_process_exited")(1),
                          S_OK);
              }
            }},
            {[] {}, [&] { return !c.reloads || count_since(mark, L"Navigate(") > 0; }, c.reloads ? 0ms : 100ms},
        });
    EXPECT_EQ(m_documents_ended > 0, c.document_ends);
    EXPECT_EQ(record().calls - calls_before, c.new_environments) << "environments made";
    EXPECT_EQ(count_since(mark, L"Environment10.CreateCoreWebView2ControllerWithOptions"),
              static_cast<std::size_t>(c.new_environments));
    EXPECT_EQ(count_since(mark, L"Navigate(https://app.example/start)"), c.reloads ? 1u : 0u);
    EXPECT_EQ(count_since(mark, L"Closed."), 0u) << "nothing asked of the closed web view";
    EXPECT_EQ(count_since(mark, L"NavigateToString("), 0u);
    if (c.new_environments > 0) {
      const auto log = log_since(mark);
      // If the close is missing the search gives end(), which is not before anything, so the
      // comparison below fails as it should.
      const auto close = std::find(log.begin(), log.end(), L"Controller.Close");
      const auto remade = std::find(log.begin(), log.end(), L"Environment5.add_BrowserProcessExited");
      EXPECT_TRUE(close < remade) << "the dead controller goes before the new environment comes";
      // The new view has what the first had: scripts, schemes, handlers, settings.
      for (const wchar_t* line : {L"add_WebMessageReceived", L"add_WebResourceRequested", L"add_ProcessFailed",
                                  L"Settings.IsStatusBarEnabled=0", L"Controller.IsVisible=1"})
        EXPECT_EQ(count_since(mark, line), 1u) << std::string(line, line + std::wcslen(line));
      // The message channel and the two scripts of options().
      EXPECT_EQ(count_since(mark, L"AddScriptToExecuteOnDocumentCreated("), 3u);
      EXPECT_EQ(GetWindow(host::win32::native_window(*m_window), GW_CHILD), container_before) << "the same container";
      // The new view works: the page's message reaches the host.
      m_messages.clear();
      ASSERT_EQ(raise<FakeRuntimePostMessageFunction>("fake_runtime_post_message")(L"https://app.example/start", L"x"),
                S_OK);
      EXPECT_EQ(m_messages.size(), 1u);
    }
    // The view goes before the next case puts another one into the same window, and while its own
    // loop still exists.
    view->reset();
  }
}

TEST_F(WebViewHostOnFakeRuntime, ARendererThatKeepsEndingShowsTheCrashedScreenWithNoBridge) {
  WebViewOptions crashing = recovering();
  crashing.recovery.max_reloads = 3;
  int handled = 0;
  crashing.schemes[0].handler = [&handled](base::SchemeRequest, base::SchemeResponder) { ++handled; };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(crashing));
  ASSERT_TRUE(view) << view.error().text;
  load_the_app(1);
  const std::size_t mark = record().log.size();
  const auto failed = raise<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed");
  std::vector<Step> steps;
  // Four failures against a limit of three: the first three each lead to a reload, the fourth to
  // the crashed screen. No commit is reported in between.
  for (int i = 0; i < 4; ++i) steps.push_back({[failed] { ASSERT_EQ(failed(1), S_OK); }});
  // Until this commit the host has merely asked for the screen; from here on the screen is the
  // document shown, which the checks below rely on.
  steps.push_back({[this] { load_the_status_document(9); }});
  steps.push_back({[] {}, [] { return true; }, hold_for_screenshot()});
  run_steps(std::move(steps));

  EXPECT_EQ(count_since(mark, L"Navigate(https://app.example/start)"), 3u) << "reloaded up to the limit";
  const std::wstring screen = last_status_document(mark);
  EXPECT_NE(screen.find(L"The page keeps stopping"), std::wstring::npos) << "the crashed screen";
  EXPECT_NE(screen.find(L"href=\"https://app.example/start\">Retry</a>"), std::wstring::npos);
  EXPECT_EQ(count_since(mark, L"NavigateToString("), 1u);
  EXPECT_EQ(count_since(mark, L"Navigate(https://app.example/start)"), 3u) << "and no retry by itself";

  // The screen is the host's: what it posts or asks of the host's schemes is not the
  // application's, and scripts meant for the page do not reach it.
  m_messages.clear();
  const auto post = raise<FakeRuntimePostMessageFunction>("fake_runtime_post_message");
  const auto request = raise<FakeRuntimeRequestFunction>("fake_runtime_request");
  // The call itself succeeds, and the message is dropped by the host before it gets to the
  // handler.
  ASSERT_EQ(post(L"about:blank", L"{\"cmd\":\"greet\"}"), S_OK);
  EXPECT_TRUE(m_messages.empty());
  std::size_t before = record().log.size();
  ASSERT_EQ(request(L"POST", L"http://ipc.localhost/greet", L"Origin: null", "{}"), S_OK);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(count_since(before, L"CreateWebResourceResponse(403|"), 1u);
  EXPECT_EQ(count_since(before, L"Request.get_Content"), 0u) << "nothing of it read";
  before = record().log.size();
  // Accepted as for a page that has not loaded yet, and held back from the screen in the same way.
  EXPECT_TRUE((*view)->eval_script("window.__reply(1)"));
  EXPECT_EQ(count_since(before, L"ExecuteScript("), 0u);

  // The user's Retry: the application commits again and is the application again.
  load_the_app(10);
  ASSERT_EQ(post(L"https://app.example/start", L"{\"cmd\":\"greet\"}"), S_OK);
  EXPECT_EQ(m_messages.size(), 1u);
  ASSERT_EQ(request(L"POST", L"http://ipc.localhost/greet", L"Origin: https://app.example", "{}"), S_OK);
  EXPECT_EQ(handled, 1);
}

// A navigation of the application that fails, as the runtime reports it.
struct FailedLoadCase {
  const char* name;
  BOOL success;
  std::int32_t web_error_status;
  // -1 where the load failed before there was any HTTP answer.
  int http_status;
  const wchar_t* heading;  // nullptr: no status screen
};

TEST_F(WebViewHostOnFakeRuntime, FailedLoadsShowTheirScreenAndRetryByThemselves) {
  // Being offline and a timeout have headings of their own, and the other connection errors share
  // one. Success alone does not decide: a 503 completes successfully and still gets a screen, a
  // 404 does not. A canceled load is a failure without a screen.
  const FailedLoadCase cases[] = {
      {"disconnected", FALSE, 11, -1, L"You are offline"},
      {"timeout", FALSE, 7, -1, L"The server is taking too long"},
      {"server unreachable", FALSE, 6, -1, L"Quillbox can\u2019t reach its server"},
      {"cannot connect", FALSE, 12, -1, L"Quillbox can\u2019t reach its server"},
      {"host name not resolved", FALSE, 13, -1, L"Quillbox can\u2019t reach its server"},
      {"connection reset", FALSE, 10, -1, L"Quillbox can\u2019t reach its server"},
      {"connection aborted", FALSE, 9, -1, L"Quillbox can\u2019t reach its server"},
      {"certificate invalid", FALSE, 5, -1, L"Quillbox can\u2019t reach its server"},
      {"HTTP 503", TRUE, 0, 503, L"The server is having trouble"},
      {"canceled: another navigation replaced it", FALSE, 14, -1, nullptr},
      {"HTTP 404 is the application's own answer", TRUE, 0, 404, nullptr},
  };
  for (const FailedLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventLoop loop;
    auto view = WebViewHost::create(loop, *m_window, recovering());
    ASSERT_TRUE(view) << view.error().text;
    const std::size_t mark = record().log.size();
    run_steps(loop,
              {
                  {[&] {
                    ASSERT_EQ(raise<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(
                                  L"https://app.example/start", 1),
                              S_OK);
                    // A document of the application's commits just in the cases where the
                    // navigation succeeds.
                    if (c.success) {
                      ASSERT_EQ(raise<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(1, FALSE),
                                S_OK);
                    }
                    ASSERT_EQ(raise<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed")(
                                  1, c.success, c.web_error_status, c.http_status),
                              S_OK);
                  }},
                  // The screen's own document is no load of the application's.
                  {[&] {
                    if (c.heading) load_the_status_document(2);
                  }},
                  {[] {}, [&] { return !c.heading || count_since(mark, L"Navigate(") > 0; }, c.heading ? 0ms : 100ms},
              });
    const std::wstring screen = last_status_document(mark);
    if (!c.heading) {
      EXPECT_TRUE(screen.empty());
      EXPECT_EQ(count_since(mark, L"Navigate("), 0u);
    } else {
      EXPECT_NE(screen.find(std::wstring(L"<h1>") + c.heading + L"</h1>"), std::wstring::npos) << "heading";
      if (c.http_status == 503) {
        EXPECT_NE(screen.find(L"(HTTP 503)"), std::wstring::npos);
      }
      // A second screen here would mean that the host had taken the load of its own screen for one
      // of the application's.
      EXPECT_EQ(count_since(mark, L"NavigateToString("), 1u) << "the screen's own load is not reported";
      const auto log = log_since(mark);
      const auto shown = std::find_if(log.begin(), log.end(),
                                      [](const std::wstring& l) { return l.starts_with(L"NavigateToString("); });
      const auto retried = std::find(log.begin(), log.end(), L"Navigate(https://app.example/start)");
      // Stops the test when there was no retry; the order check after it would pass with end() on
      // its right side.
      ASSERT_NE(retried, log.end()) << "retried by itself";
      EXPECT_TRUE(shown < retried);
    }
    view->reset();
  }
}

TEST_F(WebViewHostOnFakeRuntime, ANavigationThatAnotherReplacedIsNoFailure) {
  // Navigation 2 starts while 1 is still open, and then 1 ends with error 12, which shows a screen
  // when it hits the current load. The host thus has to compare the id of the completed navigation
  // with the latest one started.
  auto view = WebViewHost::create(m_loop, *m_window, recovering());
  ASSERT_TRUE(view) << view.error().text;
  const std::size_t mark = record().log.size();
  const auto starting = raise<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting");
  const auto completed = raise<FakeRuntimeNavigationCompletedFunction>("fake_runtime_navigation_completed");
  run_steps({{[&] {
               ASSERT_EQ(starting(L"https://app.example/start", 1), S_OK);
               ASSERT_EQ(starting(L"https://app.example/other", 2), S_OK);
               // The first ends only now, failed: the second took its place.
               ASSERT_EQ(completed(1, FALSE, 12, -1), S_OK);
             }},
             {[] {}, [] { return true; }, 100ms}});
  EXPECT_EQ(count_since(mark, L"NavigateToString("), 0u);
  EXPECT_EQ(count_since(mark, L"Navigate("), 0u);
}

TEST_F(WebViewHostOnFakeRuntime, AFirstLoadThatTakesLongShowsTheLoadingNoticeUntilItCommits) {
  WebViewOptions slow = recovering();
  // Short enough to pass while the load is still open; recovering() sets it to an hour.
  slow.recovery.loading_notice_after = 50ms;
  auto view = WebViewHost::create(m_loop, *m_window, std::move(slow));
  ASSERT_TRUE(view) << view.error().text;
  const std::size_t mark = record().log.size();
  std::size_t hidden_at = 0;
  run_steps({
      {[&] {
        ASSERT_EQ(raise<FakeRuntimeNavigationStartingFunction>("fake_runtime_navigation_starting")(
                      L"https://app.example/start", 1),
                  S_OK);
      }},
      {[&] { hidden_at = record().log.size(); }, [&] { return count_since(mark, L"Controller.IsVisible=0") > 0; }},
      {[] {}, [] { return true; }, hold_for_screenshot()},
      {[&] {
        ASSERT_EQ(raise<FakeRuntimeContentLoadingOfFunction>("fake_runtime_content_loading_of")(1, FALSE), S_OK);
      }},
  });
  EXPECT_EQ(count_since(mark, L"Controller.IsVisible=0"), 1u) << "the notice shows in the runtime's place";
  EXPECT_EQ(count_since(hidden_at, L"Controller.IsVisible=1"), 1u) << "and goes when the page commits";
  EXPECT_EQ(count_since(mark, L"Navigate("), 0u) << "the load was not restarted";
  EXPECT_EQ(count_since(mark, L"NavigateToString("), 0u);
}

// Walks the top-level windows of that class: each search goes on behind the window found last, and
// null ends the walk. The windows are not limited to this process or view, so a prompt left open
// elsewhere would be counted too.
std::vector<HWND> prompts() {
  std::vector<HWND> found;
  HWND at = nullptr;
  while ((at = FindWindowExW(nullptr, at, L"QuillboxUnresponsivePrompt", nullptr))) found.push_back(at);
  return found;
}

TEST_F(WebViewHostOnFakeRuntime, AnUnresponsivePageIsOfferedAReloadOnePromptAtATime) {
  auto view = WebViewHost::create(m_loop, *m_window, recovering());
  ASSERT_TRUE(view) << view.error().text;
  load_the_app(1);
  const auto hung = raise<FakeRuntimeRendererHungFunction>("fake_runtime_renderer_hung");
  const auto failed = raise<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed");
  std::size_t mark = 0;
  std::wstring title;
  std::vector<std::size_t> counts;
  run_steps({
      {[&] {
        // The page is made to hang before the failure is reported, so that the host finds it
        // unresponsive from the start.
        hung(TRUE);
        ASSERT_EQ(failed(2), S_OK);
      }},
      {[&] {
        counts.push_back(prompts().size());
        wchar_t text[128] = {};
        // front() of an empty list is undefined. Without a prompt the title stays empty and the
        // comparison at the end fails.
        if (!prompts().empty()) GetWindowTextW(prompts().front(), text, 128);
        title = text;
        // The runtime asks again a few seconds later: still one prompt.
        ASSERT_EQ(failed(2), S_OK);
      }},
      {[&] { counts.push_back(prompts().size()); }, [] { return true; }, hold_for_screenshot()},
      // The page answers again: the prompt goes by itself.
      {[&] { hung(FALSE); }},
      {[&] {
        counts.push_back(prompts().size());
        hung(TRUE);
        ASSERT_EQ(failed(2), S_OK);
      }},
      {[&] {
        counts.push_back(prompts().size());
        mark = record().log.size();
        // Without a prompt there is no button to press. The next step then waits in vain for the
        // reload and reports that.
        if (prompts().empty()) return;
        HWND reload = FindWindowExW(prompts().front(), nullptr, L"BUTTON", L"Reload");
        ASSERT_NE(reload, nullptr);
        // Sent and not posted, so the click has been handled when the call returns.
        SendMessageW(reload, BM_CLICK, 0, 0);
      }},
      {[&] { counts.push_back(prompts().size()); }, [&] { return count_since(mark, L"Reload") > 0; }},
  });
  // The page's state belongs to the runtime, which stays loaded, so a later test would start with
  // a page that hangs.
  hung(FALSE);
  EXPECT_EQ(title, L"The page is not responding");
  // One prompt after the first report, still one after the second, none once the page answers, one
  // when it hangs again, and none after the click on Reload.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 0, 1, 0}));
  EXPECT_EQ(count_since(mark, L"Reload"), 1u);
}

TEST_F(WebViewHostOnFakeRuntime, WhatThePageRegisteredEndsWithItsDocumentProcessOrSelf) {
  // Each way a document goes without a new commit of the application's.
  struct Case {
    const char* name;
    // Raises the event alone. It runs inside the loop as a step, since a page that closes itself
    // is taken down after the callback.
    std::function<void()> ending;
  };
  const std::vector<Case> cases = {
      {"its renderer exited", [this] { raise<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed")(1); }},
      {"the browser process exited",
       [this] { raise<FakeRuntimeProcessFailedFunction>("fake_runtime_process_failed")(0); }},
      {"the page closed itself", [this] { raise<FakeRuntimeCloseRequestFunction>("fake_runtime_close_request")(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLoop loop;
    m_documents_ended = 0;
    auto view = WebViewHost::create(loop, *m_window, recovering());
    ASSERT_TRUE(view) << view.error().text;
    load_the_app(1);
    // The load may have counted already, so the ending has to raise the number above this value.
    const int after_load = m_documents_ended;
    // The second step does nothing but leave the host 20 ms for work it posted or timed.
    run_steps(loop, {{c.ending}, {[] {}, [] { return true; }, 20ms}});
    EXPECT_GT(m_documents_ended, after_load);
    view->reset();
  }
  // And when the view itself goes.
  m_documents_ended = 0;
  // No document is loaded here, and the end of the view is reported all the same.
  auto view = WebViewHost::create(m_loop, *m_window, recovering());
  ASSERT_TRUE(view) << view.error().text;
  view->reset();
  EXPECT_GT(m_documents_ended, 0);
}

}  // namespace
}  // namespace quillbox::host
