// SPDX-License-Identifier: MIT
// The Win32 web view host on the stand-in runtime DLL (a fixed-version runtime folder named by
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER): what it asks of the environment, the controller, the web
// view and its settings, in which order; the page's messages; the page closing itself; and the
// failures that come before any runtime call.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "fake_webview2_runtime.hpp"
#include "host/event_loop.hpp"
#include "host/web_view_host.hpp"
#include "host/win32/webview2/runtime_presence.hpp"
#include "host/window_host.hpp"
#include "host/window_system.hpp"

namespace quillbox::host {
namespace {

constexpr wchar_t folder_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr wchar_t message_channel_shim[] =
    L"Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
    L"window.chrome.webview.postMessage(s) }) });";

std::filesystem::path fake_runtime_dll() {
  // The build tree is reached through Wine's drive for the Unix root.
  return std::filesystem::path(L"Z:" + std::filesystem::path(QUILLBOX_FAKE_RUNTIME_DLL).wstring());
}

template <class Function>
Function runtime_function(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class WebViewHostOnFakeRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_window_system());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_root = std::filesystem::path(temp) / (L"quillbox-wvh-" + std::to_wstring(GetCurrentProcessId()));
    const auto dll_folder = m_root / L"runtime" / L"EBWebView" / L"x64";
    std::filesystem::create_directories(dll_folder);
    m_dll = dll_folder / L"EmbeddedBrowserWebView.dll";
    // Once loaded, the runtime stays for the process (and its file cannot be replaced).
    if (!GetModuleHandleW(m_dll.c_str()))
      std::filesystem::copy_file(fake_runtime_dll(), m_dll, std::filesystem::copy_options::overwrite_existing);
    SetEnvironmentVariableW(folder_variable, (m_root / L"runtime").make_preferred().c_str());
    win32::webview2::check_runtime_presence();
    ASSERT_TRUE(win32::webview2::runtime_present()) << "the stand-in runtime is found";

    WindowOptions window_options;
    window_options.label = "main";
    window_options.title = "Quillbox web view test";
    window_options.width = 640;
    window_options.height = 480;
    auto created = WindowHost::create(m_loop, window_options);
    if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: " << created.error().text;
    ASSERT_TRUE(created) << created.error().text;
    m_window = std::move(*created);
  }

  void TearDown() override {
    m_window.reset();
    SetEnvironmentVariableW(folder_variable, nullptr);
    std::error_code ignored;  // the loaded runtime DLL stays; the rest goes
    std::filesystem::remove_all(m_root, ignored);
  }

  WebViewOptions options() {
    WebViewOptions out;
    out.label = "main";
    out.url = "https://app.example/start";
    out.data_directory = m_root / L"profile" / L"com.example.app";
    out.scripts = {"window.first = 1;", "window.second = 2;"};
    out.schemes.push_back({"ipc", [](WebRequest, WebResponder) {}});
    out.schemes.push_back({"frontend", nullptr});
    out.message_handler = [this](std::string_view page_url, std::string_view text) {
      m_messages.emplace_back(page_url, text);
    };
    out.theme = Theme::dark;
    return out;
  }

  const FakeRuntimeRecord& record() const {
    const HMODULE module = GetModuleHandleW(m_dll.c_str());
    EXPECT_NE(module, nullptr) << "the runtime DLL is loaded";
    const auto function = runtime_function<FakeRuntimeRecordFunction>(module, "fake_runtime_recorded");
    return *function();
  }

  HMODULE runtime_module() const { return GetModuleHandleW(m_dll.c_str()); }

  EventLoop m_loop;
  std::unique_ptr<WindowHost> m_window;
  std::filesystem::path m_root;
  std::filesystem::path m_dll;
  std::vector<std::pair<std::string, std::string>> m_messages;
};

TEST_F(WebViewHostOnFakeRuntime, CreatesTheWebViewStepByStep) {
  auto view = WebViewHost::create(m_loop, *m_window, options());
  ASSERT_TRUE(view) << view.error().text;
  EXPECT_TRUE((*view)->exists());
  EXPECT_TRUE(std::filesystem::is_directory(m_root / L"profile" / L"com.example.app")) << "made with its parents";

  const FakeRuntimeRecord& runtime = record();
  EXPECT_EQ(runtime.kind, 1) << "a fixed-version folder";
  EXPECT_EQ(std::filesystem::path(runtime.user_data_folder), (m_root / L"profile" / L"com.example.app").make_preferred());
  EXPECT_EQ(runtime.arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(runtime.target_version, L"143.0.3650.58");

  const PhysicalSize size = m_window->inner_size();
  const std::vector<std::wstring> expected = {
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
      std::wstring(L"AddScriptToExecuteOnDocumentCreated(") + message_channel_shim + L")",
      L"add_WebMessageReceived",
      L"AddWebResourceRequestedFilterWithRequestSourceKinds(http://ipc.localhost/*,0,1)",
      L"AddWebResourceRequestedFilterWithRequestSourceKinds(http://frontend.localhost/*,0,1)",
      L"add_WebResourceRequested",
      L"AddScriptToExecuteOnDocumentCreated(window.first = 1;)",
      L"AddScriptToExecuteOnDocumentCreated(window.second = 2;)",
      L"Navigate(https://app.example/start)",
      L"Controller.IsVisible=1",
      L"Controller.MoveFocus=0",
      L"Controller.add_GotFocus",
      L"Controller.add_LostFocus",
  };
  ASSERT_EQ(runtime.log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(runtime.log[i], expected[i]) << "call " << i;

  // The page's message channel reaches the handler with the sending document's address.
  const auto post = runtime_function<FakeRuntimePostMessageFunction>(runtime_module(), "fake_runtime_post_message");
  ASSERT_EQ(post(L"https://app.example/start", L"{\"cmd\":\"greet\"}"), S_OK);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0].first, "https://app.example/start");
  EXPECT_EQ(m_messages[0].second, "{\"cmd\":\"greet\"}");

  // Scripts wait for the first document; none has loaded in the stand-in.
  const std::size_t before = runtime.log.size();
  EXPECT_TRUE((*view)->eval_script("window.reply(1)"));
  EXPECT_EQ(runtime.log.size(), before);

  // The page closes itself: the web view goes, after the runtime's callback has returned.
  const auto close = runtime_function<FakeRuntimeCloseRequestFunction>(runtime_module(), "fake_runtime_close_request");
  ASSERT_EQ(close(), S_OK);
  ASSERT_TRUE(m_loop.post([this] { m_loop.quit(); }));
  m_loop.run();
  EXPECT_FALSE((*view)->exists());
  EXPECT_FALSE((*view)->current_url());
  EXPECT_EQ(runtime.log.back(), L"Controller.Close");
  EXPECT_FALSE(m_window->is_destroyed()) << "the native window stays";
  EXPECT_FALSE((*view)->eval_script("1"));
}

TEST_F(WebViewHostOnFakeRuntime, FollowsThePagesAddressAndFocus) {
  std::vector<bool> focus;
  m_window->add_listener([&focus](const WindowEvent& event) {
    if (const auto* focused = std::get_if<WindowFocused>(&event)) focus.push_back(focused->focused);
  });
  auto view = WebViewHost::create(m_loop, *m_window, options());
  ASSERT_TRUE(view) << view.error().text;

  // History within the document moves the address without a navigation.
  const auto change = runtime_function<FakeRuntimeSourceChangeFunction>(runtime_module(), "fake_runtime_source_change");
  ASSERT_EQ(change(L"https://app.example/start#/documents/7"), S_OK);
  EXPECT_EQ((*view)->current_url(), "https://app.example/start#/documents/7");
  ASSERT_EQ(change(L"https://app.example/viewer?id=7"), S_OK);
  EXPECT_EQ((*view)->current_url(), "https://app.example/viewer?id=7");

  // The web view's focus is the window's; a repeat of the state already told is not told again.
  const auto focus_change = runtime_function<FakeRuntimeFocusChangeFunction>(runtime_module(), "fake_runtime_focus_change");
  focus.clear();
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(FALSE), S_OK);
  ASSERT_EQ(focus_change(TRUE), S_OK);
  // Whatever the window's activation told first, the changes after it arrive once each.
  while (!focus.empty() && !focus.front()) focus.erase(focus.begin());
  EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));

  // Once the window is gone, the runtime's late focus news reaches no one.
  m_window->destroy();
  focus.clear();
  EXPECT_EQ(focus_change(FALSE), S_OK);
  EXPECT_TRUE(focus.empty());
}

TEST_F(WebViewHostOnFakeRuntime, SchemeRequestsAreAnsweredThroughADeferral) {
  std::optional<WebRequest> seen;
  WebResponder pending;
  WebViewOptions with_handler = options();
  with_handler.schemes[0].handler = [&](WebRequest request, WebResponder responder) {
    seen = std::move(request);
    pending = std::move(responder);
  };
  auto view = WebViewHost::create(m_loop, *m_window, std::move(with_handler));
  ASSERT_TRUE(view) << view.error().text;
  const FakeRuntimeRecord& runtime = record();
  const auto request = runtime_function<FakeRuntimeRequestFunction>(runtime_module(), "fake_runtime_request");
  const auto log_from = [&runtime](std::size_t first) {
    return std::vector<std::wstring>(runtime.log.begin() + static_cast<std::ptrdiff_t>(first), runtime.log.end());
  };

  // A command on the bridge scheme: read whole, handed over, answered later from another thread.
  std::size_t mark = runtime.log.size();
  ASSERT_EQ(request(L"POST", L"http://ipc.localhost/greet",
                    L"Content-Type: application/json\nOrigin: https://app.example\nBridge-Callback: 7",
                    "{\"name\":\"Ada\"}"),
            S_OK);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->url, "http://ipc.localhost/greet");
  const WebHeaders headers = {{"Content-Type", "application/json"},
                              {"Origin", "https://app.example"},
                              {"Bridge-Callback", "7"}};
  EXPECT_EQ(seen->headers, headers);
  EXPECT_EQ(std::string(seen->body.begin(), seen->body.end()), "{\"name\":\"Ada\"}");
  EXPECT_EQ(log_from(mark), std::vector<std::wstring>{L"GetDeferral"}) << "no answer yet";

  mark = runtime.log.size();
  std::thread worker([&] {
    const std::string body = "\"Hello, Ada\"";
    pending(WebResponse{200, {{"Content-Type", "application/json"}, {"Bridge-Response", "ok"}},
                        std::vector<std::uint8_t>(body.begin(), body.end())});
  });
  worker.join();
  EXPECT_EQ(runtime.log.size(), mark) << "the answer waits for the UI thread";
  ASSERT_TRUE(m_loop.post([this] { m_loop.quit(); }));
  m_loop.run();
  EXPECT_EQ(log_from(mark),
            (std::vector<std::wstring>{
                L"CreateWebResourceResponse(200|OK|Content-Type: application/json\r\nBridge-Response: ok|\"Hello, Ada\")",
                L"put_Response", L"Deferral.Complete"}));

  // The asset scheme has no handler here: 404 at once, no deferral.
  mark = runtime.log.size();
  ASSERT_EQ(request(L"GET", L"http://FRONTEND.localhost/index.html", L"", nullptr), S_OK);
  EXPECT_EQ(log_from(mark), (std::vector<std::wstring>{L"CreateWebResourceResponse(404|Not Found|Content-Type: text/plain|)",
                                                        L"put_Response"}));

  // Anything else is not the host's business.
  mark = runtime.log.size();
  ASSERT_EQ(request(L"GET", L"https://app.example/ipc.localhost/x", L"", nullptr), S_OK);
  ASSERT_EQ(request(L"GET", L"http://ipc.localhost.example/x", L"", nullptr), S_OK);
  EXPECT_TRUE(log_from(mark).empty());
}

TEST_F(WebViewHostOnFakeRuntime, UnusableDataFolderFailsWithTheSystemText) {
  std::filesystem::create_directories(m_root);
  { std::ofstream(m_root / L"blocker") << "a file, not a folder"; }
  WebViewOptions blocked = options();
  blocked.data_directory = m_root / L"blocker" / L"profile";
  const std::size_t calls_before = GetModuleHandleW(m_dll.c_str()) ? record().log.size() : 0;
  auto view = WebViewHost::create(m_loop, *m_window, std::move(blocked));
  ASSERT_FALSE(view);
  const std::string& text = view.error().text;
  EXPECT_FALSE(text.starts_with("runtime error")) << text;
  EXPECT_NE(text.find("(os error "), std::string::npos) << text;
  if (GetModuleHandleW(m_dll.c_str())) {
    EXPECT_EQ(record().log.size(), calls_before) << "the runtime was not asked";
  }
}

}  // namespace
}  // namespace quillbox::host
