// SPDX-License-Identifier: MIT
// The web view of the Win32 back end: a runtime controller inside a container child window that
// always covers the native window's client area.
#include "host/web_view_host.hpp"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embedded/host_webview2_message_channel_js.hpp"
#include "win32/host/native_window.hpp"
#include "host/data_folder.hpp"
#include "host/load_supervisor.hpp"
#include "host/status_screen.hpp"
#include "host/web_view_core.hpp"
#include "win32/web_view/host_drop_target.hpp"
#include "win32/web_view/unresponsive_prompt.hpp"
#include "win32/host/message_hook.hpp"
#include "win32/host/system_error.hpp"
#include "win32/webview2/browser_arguments.hpp"
#include "win32/webview2/com_callback.hpp"
#include "win32/webview2/com_memory.hpp"
#include "win32/webview2/environment_options.hpp"
#include "win32/webview2/message_pump.hpp"
#include "win32/webview2/runtime_missing_dialog.hpp"
#include "win32/webview2/runtime_presence.hpp"
#include "win32/webview2/web_resource_exchange.hpp"
#include "win32/webview2/webview2_error.hpp"
#include "win32/webview2/webview2_loader.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host {

namespace wv = win32::webview2;

// What the container window draws where the web view does not cover it: the quiet sign of life
// while a first load takes long or a new web view is being made.
struct ContainerLook {
  bool show_text = false;
  bool dark = false;
};

namespace {

constexpr wchar_t container_class_name[] = L"QuillboxWebViewContainer";

// Failures of the runtime side read as the runtime errors of the application setup.
unexpected<error> runtime_failure(const std::string& text) { return fail("runtime error: " + text); }

unexpected<error> creation_failure(const std::string& cause) {
  return runtime_failure("failed to create webview: " + cause);
}

unexpected<error> creation_failure(HRESULT hr) { return creation_failure(wv::webview2_error(hr).text); }

// How long a new web view waits for the old browser process to release the user data folder.
constexpr std::chrono::milliseconds browser_exit_wait{5000};
// A new web view that could not be made is tried again this often, this many times.
constexpr std::chrono::milliseconds recreate_retry_delay{3000};
constexpr int recreate_attempts = 5;

void paint_container(HWND window, const ContainerLook* look) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  const bool dark = look && look->dark;
  HBRUSH background = CreateSolidBrush(dark ? RGB(32, 32, 32) : RGB(255, 255, 255));
  FillRect(dc, &client, background);
  DeleteObject(background);
  if (look && look->show_text) {
    const UINT dpi = std::max<UINT>(GetDpiForWindow(window), 96);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    HFONT font = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      LOGFONTW face = metrics.lfMessageFont;
      // A little larger than dialog text: it is alone in the window.
      face.lfHeight = MulDiv(face.lfHeight, static_cast<int>(dpi) * 4, static_cast<int>(GetDpiForSystem()) * 3);
      font = CreateFontIndirectW(&face);
    }
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, dark ? RGB(200, 200, 200) : RGB(96, 96, 96));
    const std::wstring text = base::win32::to_wide(loading_text);
    DrawTextW(dc, text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (previous) SelectObject(dc, previous);
    if (font) DeleteObject(font);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK container_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      // The keyboard focus belongs to the runtime's own window inside.
      if (HWND child = GetWindow(window, GW_CHILD)) SetFocus(child);
      return 0;
    case WM_PAINT:
      paint_container(window, reinterpret_cast<const ContainerLook*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
      return 0;
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills it
    case WM_SIZE:
      InvalidateRect(window, nullptr, FALSE);  // the text stays centred
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool is_web_address(std::string_view url) {
  const auto starts = [url](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = url[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
    }
    return true;
  };
  return starts("https://") || starts("http://");
}

// Why a navigation failed, in the status screen's words; none for a navigation that another one
// replaced, which is no failure.
std::optional<LoadFailure> load_failure_of(wv::COREWEBVIEW2_WEB_ERROR_STATUS status) {
  using S = wv::COREWEBVIEW2_WEB_ERROR_STATUS;
  switch (status) {
    case S::operation_canceled: return std::nullopt;
    case S::disconnected: return LoadFailure::offline;
    case S::timeout: return LoadFailure::timed_out;
    default: return LoadFailure::unreachable;
  }
}

// COM identity: the same object whichever of its interfaces the pointers are.
bool same_object(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  wv::com_ptr<IUnknown> one;
  wv::com_ptr<IUnknown> two;
  if (FAILED(a->QueryInterface(wv::iid_of<IUnknown>, reinterpret_cast<void**>(one.put()))) ||
      FAILED(b->QueryInterface(wv::iid_of<IUnknown>, reinterpret_cast<void**>(two.put()))))
    return a == b;
  return one.get() == two.get();
}

result<void, HRESULT> register_container_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &container_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = container_class_name;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return unexpected(HRESULT_FROM_WIN32(GetLastError()));
  return {};
}

// The runtime runs document scripts in every frame, child frames of any origin included. The
// host's scripts (and the key they hold) are for the top-level document alone, so each begins by
// checking where it runs; window.top cannot be forged, and no page code has run yet.
// The host's status screen is a document of its own text and of no web origin, and the runtime
// injects into it as into any other; the scripts stand down there too, so it never holds a key.
std::wstring main_frame_only(const std::string& script) {
  return L"if (window === window.top && (location.protocol === 'https:' || location.protocol === 'http:')) {\n" +
         base::win32::to_wide(script) + L"\n}";
}

base::SchemeResponse plain_response(int status, std::string_view text) {
  return base::SchemeResponse{status,
                              {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
                              std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

std::wstring scheme_root(const std::string& name, bool https) {
  return (https ? L"https://" : L"http://") + base::win32::to_wide(lower_ascii(name)) + L".localhost";
}

}  // namespace

struct WebViewHost::Impl : detail::WebViewCore, std::enable_shared_from_this<WebViewHost::Impl> {
  WindowHost* window = nullptr;
  WebViewOptions options;

  // UI thread only.
  HWND container = nullptr;
  wv::com_ptr<wv::ICoreWebView2Environment> environment;
  wv::com_ptr<wv::ICoreWebView2Controller> controller;
  wv::com_ptr<wv::ICoreWebView2> webview;
  std::unique_ptr<win32::HostDropRegistration> drops;
  std::optional<WindowHost::ListenerId> listener;
  // Scheme requests waiting for their responder, by number; their runtime objects stay here, on
  // the UI thread, while the responder travels.
  struct HeldRequest {
    wv::com_ptr<wv::ICoreWebView2WebResourceRequestedEventArgs> args;
    wv::com_ptr<wv::ICoreWebView2Deferral> deferral;
  };
  std::map<std::uint64_t, HeldRequest> held;
  std::uint64_t next_request = 1;

  // Recovery, when the host has a status screen: the supervisor decides, this state carries out.
  std::unique_ptr<LoadSupervisor> supervisor;
  // The host's status screen was asked for and no document of the network has committed since:
  // until then nothing on screen is the application, and the host answers nothing of it.
  bool status_requested = false;
  std::optional<UINT64> status_navigation;  // the runtime's id of the screen's navigation
  std::optional<UINT64> main_navigation;    // the latest navigation of the network
  std::string main_navigation_url;
  ContainerLook look;
  bool loading_shown = false;
  std::unique_ptr<win32::UnresponsivePrompt> prompt;
  // A new web view after the browser process ended: where it goes once made, whether the old
  // browser process has released the data folder, and the timer of the bounded wait for that.
  bool recreating = false;
  std::string recreate_url;
  bool browser_exited = false;
  EventLoop::TimerId recreate_timer = 0;
  int recreate_tries = 0;

  void refresh_url() {
    if (!webview) return;
    LPWSTR source = nullptr;
    if (FAILED(webview->get_Source(&source))) return;
    std::string text = base::win32::to_utf8(wv::take_co_task_string(source).value_or(std::wstring()));
    set_url(std::move(text));
  }

  // Failures here are only logged by a shell with a logger; this one has none.
  void resize() {
    if (!container || !window || window->is_destroyed()) return;
    const PhysicalSize size = window->inner_size();
    MoveWindow(container, 0, 0, size.width, size.height, TRUE);
    if (controller) (void)controller->put_Bounds(RECT{0, 0, size.width, size.height});
  }

  void set_theme_now(Theme theme) {
    if (!webview) return;
    auto thirteen = webview.as<wv::ICoreWebView2_13>();
    if (!thirteen) return;
    wv::com_ptr<wv::ICoreWebView2Profile> profile;
    if (FAILED(thirteen->get_Profile(profile.put())) || !profile) return;
    (void)profile->put_PreferredColorScheme(theme == Theme::dark ? wv::COREWEBVIEW2_PREFERRED_COLOR_SCHEME::dark
                                                                 : wv::COREWEBVIEW2_PREFERRED_COLOR_SCHEME::light);
  }

  bool has_view() const override { return webview != nullptr; }

  void evaluate(const std::string& script) override {
    // Nothing of the application's reaches the host's status screen.
    if (!webview || status_requested) return;
    // The result and any failure of the script are of no interest.
    auto ignore = wv::make_callback<wv::ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) {});
    (void)webview->ExecuteScript(base::win32::to_wide(script).c_str(), ignore.get());
  }

  // The shown document is over (replaced, its process gone, the web view gone): what is
  // addressed to it from now on is dropped, and what it registered with the host goes.
  void document_ended() {
    next_document();
    if (options.document_ended) options.document_ended();
  }

  void repaint_container() {
    if (container) InvalidateRect(container, nullptr, FALSE);
  }

  void close_prompt() { prompt.reset(); }

  void on_navigation_starting(wv::ICoreWebView2NavigationStartingEventArgs& args) {
    LPWSTR raw_uri = nullptr;
    if (FAILED(args.get_Uri(&raw_uri))) return;
    const std::string uri = base::win32::to_utf8(wv::take_co_task_string(raw_uri).value_or(std::wstring()));
    std::optional<UINT64> id;
    if (UINT64 value = 0; SUCCEEDED(args.get_NavigationId(&value))) id = value;
    // Whatever navigates now, the page that did not respond is being replaced.
    close_prompt();
    if (status_requested && !status_navigation && !is_web_address(uri)) {
      status_navigation = id.value_or(0);
      return;
    }
    if (status_navigation && id == status_navigation) return;
    main_navigation = id;
    main_navigation_url = uri;
    if (supervisor) supervisor->load_started(uri);
  }

  bool is_status_navigation(std::optional<UINT64> id) {
    if (!status_requested) return false;
    if (status_navigation && id) return *id == *status_navigation;
    refresh_url();
    return !is_web_address(url().value_or(std::string()));
  }

  // The main frame has committed a new document (the runtime does not report same-document
  // navigations here): what the old one registered with the host goes with it.
  void on_content_loading(wv::ICoreWebView2ContentLoadingEventArgs* args) {
    refresh_url();
    std::optional<UINT64> id;
    BOOL error_page = FALSE;
    if (args) {
      if (UINT64 value = 0; SUCCEEDED(args->get_NavigationId(&value))) id = value;
      if (FAILED(args->get_IsErrorPage(&error_page))) error_page = FALSE;
    }
    document_ended();
    close_prompt();
    // The status screen's own document: neither the application's nor the supervisor's.
    if (is_status_navigation(id)) return;
    status_requested = false;
    status_navigation.reset();
    page_committed();
    // The runtime's error page is no load of the application; NavigationCompleted says why.
    if (supervisor && !error_page) supervisor->load_committed(url().value_or(std::string()));
  }

  void on_navigation_completed(wv::ICoreWebView2NavigationCompletedEventArgs* args) {
    refresh_url();
    // The runtime creates its child windows as it starts; they take file drops too.
    if (drops) (void)drops->refresh();
    if (!supervisor || !args) return;
    std::optional<UINT64> id;
    if (UINT64 value = 0; SUCCEEDED(args->get_NavigationId(&value))) id = value;
    if (is_status_navigation(id)) return;
    // A navigation that a later one replaced tells nothing about the page.
    if (id && main_navigation && *id != *main_navigation) return;
    const std::string address = main_navigation_url.empty() ? url().value_or(std::string()) : main_navigation_url;
    BOOL success = FALSE;
    if (FAILED(args->get_IsSuccess(&success))) return;
    if (success) {
      std::optional<int> http_status;
      if (auto two = wv::com_ptr<wv::ICoreWebView2NavigationCompletedEventArgs>(args)
                         .as<wv::ICoreWebView2NavigationCompletedEventArgs2>()) {
        if (int value = 0; SUCCEEDED(two->get_HttpStatusCode(&value)) && value > 0) http_status = value;
      }
      supervisor->load_finished(address, http_status);
      return;
    }
    auto status = wv::COREWEBVIEW2_WEB_ERROR_STATUS::unknown;
    if (FAILED(args->get_WebErrorStatus(&status))) status = wv::COREWEBVIEW2_WEB_ERROR_STATUS::unknown;
    if (const auto failure = load_failure_of(status)) supervisor->load_failed(address, *failure);
  }

  // On the UI thread, outside the runtime's callback.
  void on_process_failed(wv::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    using K = wv::COREWEBVIEW2_PROCESS_FAILED_KIND;
    switch (kind) {
      case K::browser_process_exited:
        // The web view is closed for good: its document and all it registered are gone.
        close_prompt();
        document_ended();
        if (supervisor) supervisor->browser_process_ended();
        break;
      case K::render_process_exited:
        close_prompt();
        document_ended();
        if (supervisor) supervisor->content_process_ended();
        break;
      case K::render_process_unresponsive: ask_about_unresponsive_page(); break;
      default:
        // A child frame's renderer or a helper process: the runtime restarts what it needs.
        break;
    }
  }

  // Raised again every few seconds while the page hangs: one prompt at a time, taken away
  // when the page answers a script again, navigates, or its process ends.
  void ask_about_unresponsive_page() {
    if (prompt || !webview || !window || window->is_destroyed()) return;
    auto shown = win32::UnresponsivePrompt::show(
        win32::native_window(*window),
        [loop = loop, weak = weak_from_this()](win32::UnresponsivePrompt::Choice choice) {
          // Not from inside the prompt's own window procedure: the prompt goes with it.
          (void)loop->post([weak, choice] {
            auto self = weak.lock();
            if (!self) return;
            self->close_prompt();
            if (choice == win32::UnresponsivePrompt::Choice::reload && self->webview) (void)self->webview->Reload();
          });
        });
    if (!shown) return;  // without a prompt the runtime's next report asks again
    prompt = std::move(*shown);
    // A hung renderer runs no script; the moment this one completes, the page responds again.
    const win32::UnresponsivePrompt* asked = prompt.get();
    auto probe = wv::make_callback<wv::ICoreWebView2ExecuteScriptCompletedHandler>(
        [weak = weak_from_this(), asked](HRESULT, LPCWSTR) {
          if (auto self = weak.lock(); self && self->prompt.get() == asked) self->close_prompt();
        });
    (void)webview->ExecuteScript(L"0", probe.get());
  }

  // ---- What the supervisor decides ----

  void show_status(const StatusScreen& screen) {
    // A web view being made again shows the screen once it exists.
    if (!webview || !options.render_status) return;
    document_ended();
    status_requested = true;
    status_navigation.reset();
    (void)webview->NavigateToString(base::win32::to_wide(options.render_status(screen)).c_str());
  }

  void load(const std::string& target) {
    if (recreating) {
      recreate_url = target;
      return;
    }
    if (webview) (void)webview->Navigate(base::win32::to_wide(target).c_str());
  }

  void show_loading(bool shown) {
    loading_shown = shown;
    look.show_text = shown || recreating;
    // The runtime's window hides while the container draws the notice; the load goes on.
    if (controller) {
      (void)controller->put_IsVisible(shown ? FALSE : TRUE);
      // The page takes the keyboard back where the window has it.
      if (!shown && options.focus && window && !window->is_destroyed() &&
          GetAncestor(GetForegroundWindow(), GA_ROOT) == win32::native_window(*window))
        (void)controller->MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON::programmatic);
    }
    repaint_container();
  }

  void on_browser_exited(IUnknown* sender) {
    if (!environment || !same_object(sender, environment.get())) return;
    browser_exited = true;
    if (!recreating || recreate_timer == 0) return;
    loop->cancel_timer(std::exchange(recreate_timer, 0));
    (void)loop->post([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->finish_recreate();
    });
  }

  // The dead controller goes at once; the new one waits until the old browser process has
  // released the data folder it shares, for a bounded time.
  void start_recreate(const std::string& target) {
    recreate_url = target;
    if (recreating) return;
    recreating = true;
    recreate_tries = 0;
    release_engine();
    look.show_text = true;
    repaint_container();
    if (browser_exited || !environment.as<wv::ICoreWebView2Environment5>()) {
      (void)loop->post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->finish_recreate();
      });
      return;
    }
    recreate_timer = loop->start_timer(browser_exit_wait, [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->recreate_timer = 0;
        self->finish_recreate();
      }
    });
  }

  void finish_recreate();

  // Everything of the runtime's view but the container: its controller, view and requests.
  void release_engine() {
    close_prompt();
    held.clear();  // their deferrals belong to the view that goes
    if (controller) (void)controller->Close();
    webview.reset();
    controller.reset();
    status_requested = false;
    status_navigation.reset();
    main_navigation.reset();
    main_navigation_url.clear();
  }

  void report(std::exception_ptr failure) { loop->report_failure(std::move(failure)); }

  const WebCustomScheme* scheme_of(const std::string& request_url) const {
    const std::string lowered = lower_ascii(request_url);
    for (const auto& scheme : options.schemes) {
      const std::string root = base::win32::to_utf8(scheme_root(scheme.name, options.https_schemes));
      if (lowered.size() > root.size() && lowered.compare(0, root.size(), root) == 0 &&
          (lowered[root.size()] == '/' || lowered[root.size()] == '?' || lowered[root.size()] == '#'))
        return &scheme;
      if (lowered == root) return &scheme;
    }
    return nullptr;
  }

  void answer_now(wv::ICoreWebView2WebResourceRequestedEventArgs& args, const base::SchemeResponse& response) {
    if (!environment) return;
    if (auto made = wv::make_web_response(*environment, response)) (void)args.put_Response(made->get());
  }

  // Shared by the copies of one held request's responder. When the last goes without an answer
  // the request is still completed, with a response that carries no bridge reply (and no CORS
  // header, so the page sees a failed load): until then the runtime keeps it and its body. It is
  // never left to the runtime's own loading, which would send it on to the network.
  struct HeldAnswer {
    HeldAnswer(EventLoop* owner_loop, std::weak_ptr<Impl> owner, std::uint64_t held_id)
        : loop(owner_loop), state(std::move(owner)), id(held_id) {}
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;
    ~HeldAnswer() {
      if (done.load()) return;
      auto release = [weak = state, held_id = id] {
        if (auto self = weak.lock()) self->answer_held(held_id, base::SchemeResponse{403, {}, {}});
      };
      if (loop->on_ui_thread()) {
        release();
        return;
      }
      // A closed loop means the process is ending; the request dies with it.
      (void)loop->post(std::move(release));
    }

    EventLoop* loop;
    std::weak_ptr<Impl> state;
    std::uint64_t id;
    std::atomic<bool> done{false};
  };

  void answer_held(std::uint64_t id, const base::SchemeResponse& response) {
    auto found = held.find(id);
    if (found == held.end()) return;
    HeldRequest request = std::move(found->second);
    held.erase(found);
    answer_now(*request.args, response);
    (void)request.deferral->Complete();
  }

  void on_resource_requested(wv::ICoreWebView2WebResourceRequestedEventArgs& args) {
    wv::com_ptr<wv::ICoreWebView2WebResourceRequest> request;
    if (FAILED(args.get_Request(request.put())) || !request) return;
    LPWSTR raw_url = nullptr;
    if (FAILED(request->get_Uri(&raw_url))) return;
    const std::string request_url = base::win32::to_utf8(wv::take_co_task_string(raw_url).value_or(std::wstring()));
    const WebCustomScheme* scheme = scheme_of(request_url);
    if (!scheme) return;  // not ours: the runtime goes on as usual
    // The host's status screen has no bridge: nothing of its request is read or handed on.
    if (status_requested) {
      answer_now(args, plain_response(403, "the host's status screen has no bridge"));
      return;
    }
    if (!scheme->handler) {
      answer_now(args, base::SchemeResponse{404, {{"Content-Type", "text/plain"}}, {}});
      return;
    }
    // The filter asks for document requests only; a runtime that tells the source of this one
    // is held to it, so a worker is refused before anything of its request is read.
    if (auto two = wv::com_ptr<wv::ICoreWebView2WebResourceRequestedEventArgs>(&args)
                       .as<wv::ICoreWebView2WebResourceRequestedEventArgs2>()) {
      auto kind = wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS::none;
      if (FAILED(two->get_RequestedSourceKind(&kind)) ||
          kind != wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS::document) {
        answer_now(args, plain_response(403, "only the page's own document may use this scheme"));
        return;
      }
    }
    auto read = wv::read_web_request_head(*request);
    if (!read) {
      answer_now(args, plain_response(400, wv::webview2_error(read.error()).text));
      return;
    }
    // Who sent it is known from the head alone; a stranger's body is never touched, and a body
    // over the cap is refused without being copied.
    if (!scheme->may_read_body || scheme->may_read_body(*read)) {
      if (announces_body_over_cap(read->headers)) {
        answer_now(args, plain_response(413, "request body too large"));
        return;
      }
      auto body = wv::read_web_request_body(*request, max_web_request_body);
      if (!body) {
        answer_now(args, plain_response(400, wv::webview2_error(body.error()).text));
        return;
      }
      if (body->too_large) {
        answer_now(args, plain_response(413, "request body too large"));
        return;
      }
      read->body = std::move(body->bytes);
    }
    refresh_url();

    HeldRequest entry;
    entry.args = wv::com_ptr<wv::ICoreWebView2WebResourceRequestedEventArgs>(&args);
    if (FAILED(args.GetDeferral(entry.deferral.put())) || !entry.deferral) return;
    const std::uint64_t id = next_request++;
    held.emplace(id, std::move(entry));

    auto answered = std::make_shared<HeldAnswer>(loop, weak_from_this(), id);
    base::SchemeResponder responder = [loop = loop, weak = weak_from_this(), id,
                                       answered](base::SchemeResponse response) {
      if (answered->done.exchange(true)) return;
      auto deliver = [weak, id, response = std::move(response)] {
        if (auto state = weak.lock()) state->answer_held(id, response);
      };
      if (loop->on_ui_thread()) {
        deliver();
        return;
      }
      // A closed loop means the process is ending; the page's request dies with it.
      (void)loop->post(std::move(deliver));
    };
    scheme->handler(std::move(*read), std::move(responder));
  }

  void on_web_message(wv::ICoreWebView2WebMessageReceivedEventArgs& args) {
    // The host's status screen has no bridge, whatever it posts.
    if (!options.message_handler || status_requested) return;
    LPWSTR raw_text = nullptr;
    // Only strings travel on the channel; anything else the page posts is dropped.
    if (FAILED(args.TryGetWebMessageAsString(&raw_text))) return;
    const std::string text = base::win32::to_utf8(wv::take_co_task_string(raw_text).value_or(std::wstring()));
    // The sender is the document the runtime names for this very message, never the view's
    // address at the time (a frame, or a document already replaced, may have sent it). Without
    // that name the message is not answered.
    LPWSTR raw_source = nullptr;
    if (FAILED(args.get_Source(&raw_source))) return;
    const std::string source = base::win32::to_utf8(wv::take_co_task_string(raw_source).value_or(std::wstring()));
    if (source.empty()) return;
    options.message_handler(source, text);
  }

  // A key the runtime treats as an accelerator while the page has the keyboard: it goes through
  // the window's accelerator tables as if it had come from the queue; only a key a table entry
  // matched is kept from the page.
  void on_accelerator_key(wv::ICoreWebView2AcceleratorKeyPressedEventArgs& args) {
    if (!window || window->is_destroyed()) return;
    auto kind = wv::COREWEBVIEW2_KEY_EVENT_KIND::key_down;
    UINT key = 0;
    INT key_lparam = 0;
    if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key)) ||
        FAILED(args.get_KeyEventLParam(&key_lparam)))
      return;
    MSG message{};
    message.hwnd = container ? container : win32::native_window(*window);
    switch (kind) {
      case wv::COREWEBVIEW2_KEY_EVENT_KIND::key_down: message.message = WM_KEYDOWN; break;
      case wv::COREWEBVIEW2_KEY_EVENT_KIND::key_up: message.message = WM_KEYUP; break;
      case wv::COREWEBVIEW2_KEY_EVENT_KIND::system_key_down: message.message = WM_SYSKEYDOWN; break;
      case wv::COREWEBVIEW2_KEY_EVENT_KIND::system_key_up: message.message = WM_SYSKEYUP; break;
      default: return;
    }
    message.wParam = key;
    // The key lParam is 32 bits wide, as in a queued key message.
    message.lParam = static_cast<LPARAM>(static_cast<std::uint32_t>(key_lparam));
    message.time = static_cast<DWORD>(GetMessageTime());
    const DWORD position = GetMessagePos();
    message.pt = POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (win32::offer_to_message_hooks(message)) (void)args.put_Handled(TRUE);
  }

  // The page asked to close itself: the page goes, and what it registered with it; the native
  // window stays, and nothing brings the page back.
  void close_page() {
    supervisor.reset();
    if (loop) loop->cancel_timer(std::exchange(recreate_timer, 0));
    recreating = false;
    close_prompt();
    set_alive(false);
    drop_held_scripts();
    drops.reset();
    if (controller) (void)controller->Close();
    webview.reset();
    controller.reset();
    if (container) {
      SetWindowLongPtrW(container, GWLP_USERDATA, 0);
      DestroyWindow(std::exchange(container, nullptr));
    }
    document_ended();
  }

  void tear_down() {
    if (listener && window && !window->is_destroyed()) window->remove_listener(*listener);
    listener.reset();
    held.clear();
    close_page();
    environment.reset();
  }

  template <class Handler, class Fn>
  wv::com_ptr<Handler> handler(Fn&& fn) {
    return wv::make_callback<Handler>(std::forward<Fn>(fn));
  }
};

namespace {

// Runs `fn` with the state when it still exists; a failure goes to the event loop instead of
// unwinding into the runtime.
template <class Fn>
HRESULT with_state(const std::weak_ptr<WebViewHost::Impl>& weak, Fn&& fn) {
  auto state = weak.lock();
  if (!state) return S_OK;
  try {
    fn(*state);
  } catch (...) {
    state->report(std::current_exception());
  }
  return S_OK;
}

result<wv::com_ptr<wv::ICoreWebView2Environment>, HRESULT> create_environment(const std::filesystem::path& folder) {
  wv::EnvironmentRequest request;
  request.user_data_folder = folder.wstring();
  request.options = wv::host_environment_options(wv::BrowserArgumentsSettings{});
  // The completion may come after this function has given up waiting (the pump ended early):
  // it writes into state it shares, never into this frame.
  auto outcome = std::make_shared<std::optional<result<wv::com_ptr<wv::ICoreWebView2Environment>, HRESULT>>>();
  auto started = wv::create_environment_with_options(
      request, [outcome](result<wv::com_ptr<wv::ICoreWebView2Environment>, HRESULT> done) {
        if (!outcome->has_value()) outcome->emplace(std::move(done));
      });
  if (!started) return unexpected(started.error());
  if (!wv::pump_messages_until([&outcome] { return outcome->has_value(); })) return unexpected(E_ABORT);
  return std::move(**outcome);
}

result<wv::com_ptr<wv::ICoreWebView2Controller>, HRESULT> create_controller(wv::ICoreWebView2Environment& environment,
                                                                            HWND container) {
  auto outcome = std::make_shared<std::optional<result<wv::com_ptr<wv::ICoreWebView2Controller>, HRESULT>>>();
  auto completed = wv::make_callback<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [outcome](HRESULT hr, wv::ICoreWebView2Controller* created) {
        if (outcome->has_value()) return;
        if (FAILED(hr)) {
          outcome->emplace(unexpected(hr));
        } else if (!created) {
          outcome->emplace(unexpected(E_POINTER));
        } else {
          outcome->emplace(wv::com_ptr<wv::ICoreWebView2Controller>(created));
        }
      });
  HRESULT hr = S_OK;
  auto ten = wv::com_ptr<wv::ICoreWebView2Environment>(&environment).as<wv::ICoreWebView2Environment10>();
  if (ten) {
    wv::com_ptr<wv::ICoreWebView2ControllerOptions> options;
    hr = ten->CreateCoreWebView2ControllerOptions(options.put());
    if (SUCCEEDED(hr) && options) hr = options->put_IsInPrivateModeEnabled(FALSE);
    if (SUCCEEDED(hr) && options)
      hr = ten->CreateCoreWebView2ControllerWithOptions(container, options.get(), completed.get());
  } else {
    // An older runtime: its only profile is the persistent one.
    hr = environment.CreateCoreWebView2Controller(container, completed.get());
  }
  if (FAILED(hr)) return unexpected(hr);
  if (!wv::pump_messages_until([&] { return outcome->has_value(); })) return unexpected(E_ABORT);
  return std::move(**outcome);
}

// The settings of the web view, in this order; versions the runtime lacks are skipped.
result<void, HRESULT> apply_settings(wv::ICoreWebView2& webview) {
  wv::com_ptr<wv::ICoreWebView2Settings> settings;
  if (const HRESULT hr = webview.get_Settings(settings.put()); FAILED(hr)) return unexpected(hr);
  if (!settings) return unexpected(E_POINTER);
  for (const HRESULT hr : {settings->put_IsStatusBarEnabled(FALSE), settings->put_AreDefaultContextMenusEnabled(TRUE),
                           settings->put_IsZoomControlEnabled(FALSE), settings->put_AreDevToolsEnabled(FALSE),
                           settings->put_IsScriptEnabled(TRUE)}) {
    if (FAILED(hr)) return unexpected(hr);
  }
  // No user agent override, and the browser's accelerator keys stay as they are.
  if (auto four = settings.as<wv::ICoreWebView2Settings4>()) {
    if (const HRESULT hr = four->put_IsGeneralAutofillEnabled(TRUE); FAILED(hr)) return unexpected(hr);
  }
  if (auto five = settings.as<wv::ICoreWebView2Settings5>()) {
    if (const HRESULT hr = five->put_IsPinchZoomEnabled(FALSE); FAILED(hr)) return unexpected(hr);
  }
  if (auto six = settings.as<wv::ICoreWebView2Settings6>()) {
    if (const HRESULT hr = six->put_IsSwipeNavigationEnabled(FALSE); FAILED(hr)) return unexpected(hr);
  }
  // Areas the page marks with app-region: drag move the window.
  if (auto nine = settings.as<wv::ICoreWebView2Settings9>()) {
    if (const HRESULT hr = nine->put_IsNonClientRegionSupportEnabled(TRUE); FAILED(hr)) return unexpected(hr);
  }
  return {};
}

result<void, HRESULT> add_document_scripts(wv::ICoreWebView2& webview, const std::vector<std::wstring>& scripts) {
  auto remaining = std::make_shared<std::size_t>(scripts.size());
  auto failure = std::make_shared<HRESULT>(S_OK);
  for (const auto& script : scripts) {
    auto completed = wv::make_callback<wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [remaining, failure](HRESULT hr, LPCWSTR) {
          if (FAILED(hr) && SUCCEEDED(*failure)) *failure = hr;
          if (*remaining > 0) --*remaining;
        });
    if (const HRESULT hr = webview.AddScriptToExecuteOnDocumentCreated(script.c_str(), completed.get()); FAILED(hr))
      return unexpected(hr);
  }
  // Every script is in place before the first navigation starts.
  if (!wv::pump_messages_until([&] { return *remaining == 0; })) return unexpected(E_ABORT);
  if (FAILED(*failure)) return unexpected(*failure);
  return {};
}

// Everything of the runtime's side of the web view, in the container that already exists: the
// environment, the controller, its view, settings, handlers and scripts, then `first_load` and
// the focus. The same steps make the first web view and any later one after the browser process
// ended, so a new view gets the same scripts, schemes, handlers and settings.
result<void, HRESULT> attach_engine(WebViewHost::Impl& s,
                                    const std::function<HRESULT(WebViewHost::Impl&)>& first_load) {
  using Impl = WebViewHost::Impl;
  auto environment = create_environment(s.options.data_directory);
  if (!environment) return unexpected(environment.error());
  s.environment = std::move(*environment);
  s.browser_exited = false;

  const std::weak_ptr<Impl> weak = s.weak_from_this();
  EventRegistrationToken token{};
  // Tells when the browser process has released the data folder, after a failure too.
  if (auto five = s.environment.as<wv::ICoreWebView2Environment5>()) {
    const HRESULT hr = five->add_BrowserProcessExited(
        s.handler<wv::ICoreWebView2BrowserProcessExitedEventHandler>(
             [weak](wv::ICoreWebView2Environment* sender, wv::ICoreWebView2BrowserProcessExitedEventArgs*) {
               return with_state(weak, [sender](Impl& self) { self.on_browser_exited(sender); });
             })
            .get(),
        &token);
    if (FAILED(hr)) return unexpected(hr);
  }

  auto controller = create_controller(*s.environment, s.container);
  if (!controller) return unexpected(controller.error());
  s.controller = std::move(*controller);
  if (const HRESULT hr = s.controller->get_CoreWebView2(s.webview.put()); FAILED(hr) || !s.webview)
    return unexpected(FAILED(hr) ? hr : E_POINTER);
  s.set_alive(true);
  s.resize();
  s.set_theme_now(s.options.theme);

  if (auto applied = apply_settings(*s.webview); !applied) return unexpected(applied.error());

  auto check = [](HRESULT hr) -> result<void, HRESULT> {
    if (FAILED(hr)) return unexpected(hr);
    return {};
  };
  std::vector<result<void, HRESULT>> steps;

  // Page-requested closing, the page-load pair, navigation, downloads; in this order.
  steps.push_back(check(s.webview->add_WindowCloseRequested(
      s.handler<wv::ICoreWebView2WindowCloseRequestedEventHandler>([weak](wv::ICoreWebView2*, IUnknown*) {
         // Not from inside the runtime's own callback: the controller goes away with it.
         if (auto self = weak.lock()) {
           (void)self->loop->post([weak] {
             if (auto current = weak.lock()) current->close_page();
           });
         }
       }).get(),
      &token)));
  steps.push_back(check(s.webview->add_ContentLoading(
      s.handler<wv::ICoreWebView2ContentLoadingEventHandler>([weak](wv::ICoreWebView2*,
                                                                    wv::ICoreWebView2ContentLoadingEventArgs* args) {
         return with_state(weak, [args](Impl& self) { self.on_content_loading(args); });
       }).get(),
      &token)));
  steps.push_back(check(s.webview->add_NavigationCompleted(
      s.handler<wv::ICoreWebView2NavigationCompletedEventHandler>(
           [weak](wv::ICoreWebView2*, wv::ICoreWebView2NavigationCompletedEventArgs* args) {
             return with_state(weak, [args](Impl& self) { self.on_navigation_completed(args); });
           })
          .get(),
      &token)));
  // Every navigation is allowed: no service of this program refuses one. The main frame's are
  // told to the supervisor.
  steps.push_back(check(s.webview->add_NavigationStarting(
      s.handler<wv::ICoreWebView2NavigationStartingEventHandler>(
           [weak](wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs* args) {
             if (!args) return S_OK;
             return with_state(weak, [args](Impl& self) { self.on_navigation_starting(*args); });
           })
          .get(),
      &token)));
  // New-window requests are left to the runtime, which opens its own popup window.
  if (auto four = s.webview.as<wv::ICoreWebView2_4>()) {
    steps.push_back(check(four->add_DownloadStarting(
        s.handler<wv::ICoreWebView2DownloadStartingEventHandler>([](wv::ICoreWebView2*,
                                                                    wv::ICoreWebView2DownloadStartingEventArgs* args) {
           if (!args) return;
           // The runtime's own choice of file, confirmed, and no download interface.
           LPWSTR path = nullptr;
           if (SUCCEEDED(args->get_ResultFilePath(&path))) {
             if (auto chosen = wv::take_co_task_string(path)) (void)args->put_ResultFilePath(chosen->c_str());
           }
           (void)args->put_Handled(TRUE);
         }).get(),
        &token)));
  }
  // The page's address also changes within a document (history and fragment changes); the
  // host's answer to "which page is this" follows it.
  steps.push_back(check(s.webview->add_SourceChanged(
      s.handler<wv::ICoreWebView2SourceChangedEventHandler>([weak](wv::ICoreWebView2*,
                                                                   wv::ICoreWebView2SourceChangedEventArgs*) {
         return with_state(weak, [](Impl& self) { self.refresh_url(); });
       }).get(),
      &token)));
  // The runtime's processes ending or hanging; handled on the loop, outside the runtime's call.
  steps.push_back(check(s.webview->add_ProcessFailed(
      s.handler<wv::ICoreWebView2ProcessFailedEventHandler>([weak](wv::ICoreWebView2* sender,
                                                                   wv::ICoreWebView2ProcessFailedEventArgs* args) {
         auto kind = wv::COREWEBVIEW2_PROCESS_FAILED_KIND::unknown_process_exited;
         if (!args || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
         auto self = weak.lock();
         // A view already replaced by a new one has nothing more to say.
         if (!self || !same_object(sender, self->webview.get())) return S_OK;
         (void)self->loop->post([weak, kind] {
           if (auto current = weak.lock()) current->on_process_failed(kind);
         });
         return S_OK;
       }).get(),
      &token)));
  for (const auto& step : steps)
    if (!step) return unexpected(step.error());

  // The page's message channel, in every document before the page's own scripts.
  if (auto added = add_document_scripts(*s.webview, {base::win32::to_wide(embedded::host_webview2_message_channel_js)});
      !added)
    return unexpected(added.error());
  if (const HRESULT hr = s.webview->add_WebMessageReceived(
          s.handler<wv::ICoreWebView2WebMessageReceivedEventHandler>(
               [weak](wv::ICoreWebView2*, wv::ICoreWebView2WebMessageReceivedEventArgs* args) {
                 if (!args) return S_OK;
                 return with_state(weak, [args](Impl& self) { self.on_web_message(*args); });
               })
              .get(),
          &token);
      FAILED(hr))
    return unexpected(hr);

  // The host's schemes: one filter each, one handler for all of them.
  auto twenty_two = s.webview.as<wv::ICoreWebView2_22>();
  for (const auto& scheme : s.options.schemes) {
    const std::wstring filter = scheme_root(scheme.name, s.options.https_schemes) + L"/*";
    const HRESULT hr = twenty_two ? twenty_two->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                        filter.c_str(), wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT::all,
                                        wv::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS::document)
                                  : s.webview->AddWebResourceRequestedFilter(
                                        filter.c_str(), wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT::all);
    if (FAILED(hr)) return unexpected(hr);
  }
  if (const HRESULT hr = s.webview->add_WebResourceRequested(
          s.handler<wv::ICoreWebView2WebResourceRequestedEventHandler>(
               [weak](wv::ICoreWebView2*, wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
                 if (!args) return S_OK;
                 return with_state(weak, [args](Impl& self) { self.on_resource_requested(*args); });
               })
              .get(),
          &token);
      FAILED(hr))
    return unexpected(hr);

  std::vector<std::wstring> scripts;
  scripts.reserve(s.options.scripts.size());
  for (const auto& script : s.options.scripts) scripts.push_back(main_frame_only(script));
  if (auto added = add_document_scripts(*s.webview, scripts); !added) return unexpected(added.error());

  if (const HRESULT hr = first_load(s); FAILED(hr)) return unexpected(hr);
  // A view made while the loading notice shows stays hidden behind it.
  if (const HRESULT hr = s.controller->put_IsVisible(s.loading_shown ? FALSE : TRUE); FAILED(hr)) return unexpected(hr);
  if (s.options.focus) (void)s.controller->MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON::programmatic);
  if (s.drops) (void)s.drops->refresh();

  // The keyboard focus lives in the runtime's own child windows, whose focus messages our window
  // never sees; the controller tells when the page gains or loses it.
  for (const bool gained : {true, false}) {
    auto watch =
        s.handler<wv::ICoreWebView2FocusChangedEventHandler>([weak, gained](wv::ICoreWebView2Controller*, IUnknown*) {
          return with_state(weak, [gained](Impl& self) {
            if (self.window && !self.window->is_destroyed()) self.window->report_focus(gained);
          });
        });
    const HRESULT hr =
        gained ? s.controller->add_GotFocus(watch.get(), &token) : s.controller->add_LostFocus(watch.get(), &token);
    if (FAILED(hr)) return unexpected(hr);
  }
  if (const HRESULT hr = s.controller->add_AcceleratorKeyPressed(
          s.handler<wv::ICoreWebView2AcceleratorKeyPressedEventHandler>(
               [weak](wv::ICoreWebView2Controller*, wv::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                 if (!args) return S_OK;
                 return with_state(weak, [args](Impl& self) { self.on_accelerator_key(*args); });
               })
              .get(),
          &token);
      FAILED(hr))
    return unexpected(hr);
  return {};
}

}  // namespace

void WebViewHost::Impl::finish_recreate() {
  if (!recreating || !container) return;
  loop->cancel_timer(std::exchange(recreate_timer, 0));
  // The old environment goes only now: its exit event was the signal to wait for.
  environment.reset();
  const std::string target = recreate_url;
  auto attached = attach_engine(*this, [&target](Impl& self) -> HRESULT {
    if (!target.empty()) return self.webview->Navigate(base::win32::to_wide(target).c_str());
    // The page kept crashing: the new view shows the screen the supervisor is showing.
    if (self.supervisor && self.supervisor->status() && self.options.render_status) {
      self.status_requested = true;
      return self.webview->NavigateToString(
          base::win32::to_wide(self.options.render_status(*self.supervisor->status())).c_str());
    }
    return self.webview->Navigate(base::win32::to_wide(self.options.url).c_str());
  });
  if (!attached) {
    release_engine();
    environment.reset();
    if (++recreate_tries < recreate_attempts) {
      recreate_timer = loop->start_timer(recreate_retry_delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
          self->recreate_timer = 0;
          self->finish_recreate();
        }
      });
    }
    return;
  }
  recreating = false;
  look.show_text = loading_shown;
  repaint_container();
}

WebViewHost::WebViewHost(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

result<std::unique_ptr<WebViewHost>> WebViewHost::create(EventLoop& loop, WindowHost& window, WebViewOptions options) {
  HWND parent = win32::native_window(window);
  if (!parent) return creation_failure("the window is gone");

  if (auto made = create_data_folder(options.data_directory); !made) return unexpected(std::move(made).error());

  if (!wv::runtime_present()) {
    wv::show_runtime_missing_dialog();
    return runtime_failure("Could not find the webview runtime, make sure it is installed");
  }

  // An earlier initialisation of this thread stays in force.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  auto state = std::make_shared<Impl>();
  state->loop = &loop;
  state->window = &window;
  state->label = options.label;
  state->options = std::move(options);
  Impl& s = *state;
  // Whatever happens below, a failed creation leaves nothing of the web view behind.
  struct Undo {
    Impl* state;
    ~Undo() {
      if (state) state->tear_down();
    }
  } undo{&s};

  if (auto registered = register_container_class(); !registered) return creation_failure(registered.error());
  const PhysicalSize size = window.inner_size();
  s.container = CreateWindowExW(0, container_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, size.width,
                                size.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!s.container) return creation_failure(HRESULT_FROM_WIN32(GetLastError()));
  s.look.dark = s.options.theme == Theme::dark;
  SetWindowLongPtrW(s.container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s.look));
  SetWindowPos(s.container, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (s.options.file_drop_handler) {
    auto drops = win32::HostDropRegistration::attach(s.container, s.container, s.options.file_drop_handler);
    if (!drops) return creation_failure(drops.error().text);
    s.drops = std::move(*drops);
  }

  // The recovery policy, carried out here: it sees the first navigation already.
  if (s.options.render_status) {
    const std::weak_ptr<Impl> weak = state;
    LoadSupervisorOptions recovery = s.options.recovery;
    if (recovery.app_url.empty()) recovery.app_url = s.options.url;
    LoadSupervisorActions actions;
    actions.show_status = [weak](const StatusScreen& screen) {
      if (auto self = weak.lock()) self->show_status(screen);
    };
    actions.load = [weak](const std::string& url) {
      if (auto self = weak.lock()) self->load(url);
    };
    actions.recreate = [weak](const std::string& url) {
      if (auto self = weak.lock()) self->start_recreate(url);
    };
    actions.show_loading = [weak](bool shown) {
      if (auto self = weak.lock()) self->show_loading(shown);
    };
    s.supervisor = std::make_unique<LoadSupervisor>(loop, std::move(recovery), std::move(actions));
  }

  auto attached = attach_engine(
      s, [](Impl& self) { return self.webview->Navigate(base::win32::to_wide(self.options.url).c_str()); });
  if (!attached) return creation_failure(attached.error());

  const std::weak_ptr<Impl> weak = state;
  s.listener = window.add_listener([weak](const WindowEvent& event) {
    if (std::holds_alternative<WindowResized>(event) || std::holds_alternative<WindowScaleFactorChanged>(event)) {
      if (auto self = weak.lock()) self->resize();
    }
    if (const auto* theme = std::get_if<WindowThemeChanged>(&event)) {
      if (auto self = weak.lock()) {
        self->look.dark = theme->theme == Theme::dark;
        self->repaint_container();
      }
    }
    const auto* focused = std::get_if<WindowFocused>(&event);
    if (!focused || !focused->focused) return;
    // The activated window takes the focus itself once its listeners have heard of it; hand it
    // on to the page afterwards.
    if (auto self = weak.lock()) {
      (void)self->loop->post([weak] {
        if (auto current = weak.lock(); current && current->controller)
          (void)current->controller->MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON::programmatic);
      });
    }
  });

  undo.state = nullptr;
  return std::unique_ptr<WebViewHost>(new WebViewHost(std::move(state)));
}

WebViewHost::~WebViewHost() { m_impl->tear_down(); }

const std::string& WebViewHost::label() const { return m_impl->label; }

result<void> WebViewHost::eval_script(std::string script) {
  return detail::eval_script_on_ui(m_impl, detail::WebViewCore::any_document, std::move(script));
}

result<void> WebViewHost::eval_script(std::uint64_t document, std::string script) {
  return detail::eval_script_on_ui(m_impl, document, std::move(script));
}

std::uint64_t WebViewHost::document() const { return m_impl->document(); }

bool WebViewHost::exists() const { return m_impl->is_alive(); }

std::optional<std::string> WebViewHost::current_url() const { return m_impl->url(); }

void WebViewHost::set_theme(Theme theme) { m_impl->set_theme_now(theme); }

}  // namespace quillbox::host
