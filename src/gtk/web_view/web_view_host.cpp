// SPDX-License-Identifier: MIT
#include "host/web_view_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "base/random_bytes.hpp"
#include "embedded/host_message_channel_js.hpp"
#include "embedded/host_message_relay_js.hpp"
#include "embedded/host_scheme_body_guard_js.hpp"
#include "gtk/web_view/dev_trusted_cert.hpp"
#include "gtk/web_view/file_drop_target.hpp"
#include "host/web_view_core.hpp"
#include "gtk/web_view/popup_windows.hpp"
#include "gtk/web_view/scheme_request.hpp"

namespace quillbox::host {
namespace {

constexpr const char* relay_world = "quillbox";
constexpr const char* message_channel_name = "ipc";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string js_string(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

result<std::string> random_token() {
  std::array<std::byte, 16> bytes{};
  if (auto filled = base::fill_random(bytes); !filled) return unexpected(std::move(filled).error());
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (std::byte b : bytes) {
    token += digits[static_cast<unsigned>(b) >> 4];
    token += digits[static_cast<unsigned>(b) & 0xF];
  }
  return token;
}

void add_script(WebKitUserContentManager* manager, const std::string& source, WebKitUserContentInjectedFrames frames,
                const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// "name.ext", then "name (1).ext", "name (2).ext", ... until a free one.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, const std::string& suggested) {
  std::filesystem::path name = std::filesystem::path(suggested).filename();
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(candidate, ec) && n < 10000; ++n) {
    candidate = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
  }
  return candidate;
}

std::filesystem::path download_folder() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace

struct WebViewHost::State : detail::WebViewCore, std::enable_shared_from_this<WebViewHost::State> {
  WindowHost* window = nullptr;
  WebViewOptions options;
  std::string body_token;
  std::string relay_key;

  // UI thread only.
  GtkWidget* view = nullptr;
  // Released by ~WebViewHost, not with the state: the context's scheme bindings hold the state.
  glib::object<WebKitWebContext> context;
  glib::object<WebKitUserContentManager> content;
  std::vector<std::pair<gpointer, gulong>> handlers;
  std::unique_ptr<detail::FileDropTarget> drop_target;
  std::unique_ptr<detail::PopupWindows> popups;
  void connect(gpointer instance, const char* signal, GCallback callback) {
    handlers.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
  }

  void disconnect_all() {
    for (auto& [instance, id] : handlers) g_signal_handler_disconnect(instance, id);
    handlers.clear();
  }

  void set_url(const char* uri) { WebViewCore::set_url(uri ? uri : ""); }

  void mark_gone() {
    set_alive(false);
    drop_held_scripts();
    drop_target.reset();
    view = nullptr;
  }

  // WebKit takes the page's colour scheme from GTK's dark preference.
  void set_theme_now(Theme theme) {
    GtkSettings* settings = view ? gtk_widget_get_settings(view) : gtk_settings_get_default();
    if (!settings) return;
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    const gboolean dark = theme == Theme::dark ? TRUE : FALSE;
    if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  bool has_view() const override { return view != nullptr; }

  void evaluate(const std::string& script) override {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Each committed document gets a key of its own, handed to its relay in the isolated world;
  // see message_relay.js. Until then, and from the moment the next load starts, no key is valid.
  void start_relay() {
    if (!options.message_handler) return;
    auto fresh = random_token();
    if (!fresh) return;
    relay_key = *fresh;
    const std::string key = js_string(relay_key);
    const std::string script = "globalThis.__QUILLBOX_RELAY_KEY__ = " + key +
                               "; if (globalThis.__QUILLBOX_RELAY_START__) globalThis.__QUILLBOX_RELAY_START__(" + key + ");";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        relay_world, nullptr, nullptr, nullptr, nullptr);
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<State*>(data);
    self->set_url(webkit_web_view_get_uri(view));
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        // The old document lives on until the new one commits, while the address already names
        // the destination: nothing it posts from now on is answered.
        self->relay_key.clear();
        break;
      case WEBKIT_LOAD_COMMITTED:
        self->start_relay();
        if (!self->options.committed_script.empty()) self->evaluate(self->options.committed_script);
        if (self->options.document_ended) self->options.document_ended();
        self->page_committed();
        break;
      case WEBKIT_LOAD_FINISHED:
        // A load that failed before committing leaves the old document in place: key it again.
        if (self->relay_key.empty()) self->start_relay();
        break;
      default:
        break;
    }
  }

  static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    static_cast<State*>(data)->set_url(webkit_web_view_get_uri(view));
  }

  static void on_close(WebKitWebView* view, gpointer data) {
    auto* self = static_cast<State*>(data);
    // The page asked to close itself: the page goes, the window stays.
    self->mark_gone();
    gtk_widget_destroy(GTK_WIDGET(view));
  }

  static void on_view_destroyed(GtkWidget* view, gpointer data) {
    auto* self = static_cast<State*>(data);
    // The view is finalized after this; its handlers go with it and must not be disconnected later.
    std::erase_if(self->handlers, [view](const auto& handler) { return handler.first == view; });
    self->mark_gone();
  }

  static void on_zoom(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
  }

  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    // Ctrl with the wheel would zoom; the page still gets plain scrolling.
    return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
  }

  // "<key>\n<origin>\n<text>" from the relay; the origin is the sending document's own.
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto* self = static_cast<State*>(data);
    if (!self->view || !self->options.message_handler || self->relay_key.empty()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value)) return;
    const glib::text text(jsc_value_to_string(value));
    std::string_view received = text ? text.get() : "";
    // The handler is shared with the page's popups, and documents come and go: only text
    // carrying the current document's key is from this web view's current document.
    const std::string prefix = self->relay_key + "\n";
    if (received.starts_with(prefix)) {
      received.remove_prefix(prefix.size());
      if (const auto end = received.find('\n'); end != std::string_view::npos) {
        self->options.message_handler(received.substr(0, end), received.substr(end + 1));
      }
    }
  }

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const std::filesystem::path folder = download_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path target = unique_download_path(folder, suggested ? suggested : "");
    if (const glib::text uri{g_filename_to_uri(target.c_str(), nullptr, nullptr)}) {
      webkit_download_set_destination(download, uri.get());
    }
    return TRUE;
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&State::on_decide_destination), data);
  }

  void handle_scheme_request(WebKitURISchemeRequest* request, const WebCustomScheme& scheme) {
    detail::SchemeRequestReader reader(request, body_token);
    if (!scheme.handler) {
      detail::finish_scheme_request(request, base::SchemeResponse{404, {{"Content-Type", "text/plain"}}, {}});
      return;
    }
    auto read = reader.read(scheme.may_read_body);
    if (!read) {
      const std::string& text = read.error().text;
      const int status = text == detail::body_too_large_text ? 413 : 400;
      detail::finish_scheme_request(
          request, base::SchemeResponse{status, {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}}, std::vector<std::uint8_t>(text.begin(), text.end())});
      return;
    }
    scheme.handler(std::move(*read), detail::make_responder(*loop, request));
  }
};

namespace {

struct SchemeBinding {
  std::weak_ptr<WebViewHost::State> state;
  std::size_t index = 0;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* binding = static_cast<SchemeBinding*>(data);
  auto state = binding->state.lock();
  if (!state || !state->view) {
    detail::finish_scheme_request(request, base::SchemeResponse{404, {}, {}});
    return;
  }
  // The scheme belongs to the web context, which the page's popups share; only this web view's
  // own page may use it. Refused before the body is touched.
  if (webkit_uri_scheme_request_get_web_view(request) != WEBKIT_WEB_VIEW(state->view)) {
    detail::finish_scheme_request(request,
                                  base::SchemeResponse{403, {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}}, {}});
    return;
  }
  state->handle_scheme_request(request, state->options.schemes[binding->index]);
}

void delete_binding(gpointer data) { delete static_cast<SchemeBinding*>(data); }

}  // namespace

WebViewHost::WebViewHost(std::shared_ptr<State> state) : m_state(std::move(state)) {}

result<std::unique_ptr<WebViewHost>> WebViewHost::create(EventLoop& loop, WindowHost& window, WebViewOptions options) {
  auto* toplevel = GTK_WIDGET(gtk::native_window(window));
  if (!toplevel) return fail("failed to create webview: the window is gone");

  std::error_code ec;
  std::filesystem::create_directories(options.data_directory, ec);
  if (ec) return fail(ec.message());

  auto token = random_token();
  if (!token) return fail("failed to create webview: " + token.error().text);

  auto state = std::make_shared<State>();
  state->loop = &loop;
  state->window = &window;
  state->label = options.label;
  state->body_token = *token;
  state->options = std::move(options);
  State& s = *state;

  const std::string data_dir = s.options.data_directory.string();
  const glib::object<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", data_dir.c_str(), nullptr));
  s.context.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(), nullptr)));

  if (!detail::dev_trusted_cert_pem.empty()) {
    const std::string pem(detail::dev_trusted_cert_pem);
    const glib::object<GTlsCertificate> cert(
        g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), nullptr));
    const glib::uri parsed(cert ? g_uri_parse(s.options.url.c_str(), G_URI_FLAGS_NONE, nullptr) : nullptr);
    if (parsed && g_uri_get_host(parsed.get())) {
      webkit_web_context_allow_tls_certificate_for_host(s.context.get(), cert.get(), g_uri_get_host(parsed.get()));
    }
  }

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context.get());
  std::string scheme_list = "[";
  for (std::size_t i = 0; i < s.options.schemes.size(); ++i) {
    const std::string& name = s.options.schemes[i].name;
    webkit_web_context_register_uri_scheme(s.context.get(), name.c_str(), &on_scheme_request, new SchemeBinding{state, i},
                                           &delete_binding);
    // Secure, so that an https page may call it; never "local", which would block it.
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    scheme_list += (i ? "," : "") + js_string(name);
  }
  scheme_list += "]";

  s.content.reset(webkit_user_content_manager_new());
  std::string guard(embedded::host_scheme_body_guard_js);
  guard = replace_all(std::move(guard), "'__BODY_TOKEN__'", js_string(s.body_token));
  guard = replace_all(std::move(guard), "'__BODY_HEADER__'", js_string(detail::body_token_header));
  guard = replace_all(std::move(guard), "__SCHEMES__", scheme_list);
  WebKitUserContentManager* content = s.content.get();
  if (s.options.message_handler) {
    s.connect(content, "script-message-received::ipc", G_CALLBACK(&State::on_message));
    webkit_user_content_manager_register_script_message_handler_in_world(content, message_channel_name, relay_world);
    add_script(content, std::string(embedded::host_message_relay_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, relay_world);
    add_script(content, std::string(embedded::host_message_channel_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }
  for (const auto& script : s.options.scripts) add_script(content, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  // After the host's own scripts, which keep the engine's fetch: their requests carry the key
  // that admits a body unmarked, and skip the guard's work on every call. Still before any of
  // the page's scripts, in every frame.
  add_script(content, guard, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);

  const glib::object<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-javascript", TRUE, "enable-developer-extras", FALSE, "media-playback-requires-user-gesture", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr));
  const glib::object<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  s.view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context.get(), "user-content-manager", content,
                                   "settings", settings.get(), "website-policies", policies.get(), nullptr));
  s.set_alive(true);

  s.connect(s.view, "load-changed", G_CALLBACK(&State::on_load_changed));
  s.connect(s.view, "notify::uri", G_CALLBACK(&State::on_uri_changed));
  s.connect(s.view, "close", G_CALLBACK(&State::on_close));
  s.connect(s.view, "destroy", G_CALLBACK(&State::on_view_destroyed));
  s.connect(s.view, "notify::zoom-level", G_CALLBACK(&State::on_zoom));
  s.connect(s.view, "scroll-event", G_CALLBACK(&State::on_scroll));
  s.connect(s.context.get(), "download-started", G_CALLBACK(&State::on_download_started));
  s.popups = std::make_unique<detail::PopupWindows>(WEBKIT_WEB_VIEW(s.view));

  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(toplevel))) gtk_container_remove(GTK_CONTAINER(toplevel), old);
  gtk_container_add(GTK_CONTAINER(toplevel), s.view);
  if (s.options.file_drop_handler) {
    s.drop_target = std::make_unique<detail::FileDropTarget>(toplevel, s.view, s.options.file_drop_handler);
  }
  gtk_widget_show(s.view);
  s.set_theme_now(s.options.theme);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(s.view), s.options.url.c_str());
  if (s.options.focus) gtk_widget_grab_focus(s.view);

  return std::unique_ptr<WebViewHost>(new WebViewHost(std::move(state)));
}

WebViewHost::~WebViewHost() {
  State& s = *m_state;
  s.popups.reset();
  s.drop_target.reset();
  GtkWidget* view = s.view;
  s.disconnect_all();
  s.mark_gone();
  if (view) gtk_widget_destroy(view);
  s.content.reset();
  s.context.reset();
}

const std::string& WebViewHost::label() const { return m_state->label; }

result<void> WebViewHost::eval_script(std::string script) {
  return detail::eval_script_on_ui(m_state, std::move(script));
}

bool WebViewHost::exists() const { return m_state->is_alive(); }

std::optional<std::string> WebViewHost::current_url() const { return m_state->url(); }

void WebViewHost::set_theme(Theme theme) { m_state->set_theme_now(theme); }

}  // namespace quillbox::host
