// SPDX-License-Identifier: MIT
#include "host/web_view_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "gtk/glib_owned.hpp"
#include "gtk/host/native_window.hpp"
#include "base/random_bytes.hpp"
#include "embedded/captured_natives_js.hpp"
#include "embedded/host_message_channel_js.hpp"
#include "embedded/host_message_relay_js.hpp"
#include "embedded/host_scheme_body_guard_js.hpp"
#include "gtk/web_view/dev_trusted_cert.hpp"
#include "gtk/web_view/file_drop_target.hpp"
#include "gtk/web_view/own_view_gate.hpp"
#include "host/web_view_core.hpp"
#include "gtk/web_view/popup_windows.hpp"
#include "gtk/web_view/scheme_request.hpp"
#include "gtk/web_view/script_batch.hpp"
#include "host/load_supervisor.hpp"

namespace quillbox::host {
namespace {

constexpr const char* relay_world = "quillbox";
constexpr const char* message_channel_name = "ipc";
// Where the host's status screen claims to come from: no origin of the network, so that nothing
// in it is ever taken for the application.
constexpr const char* status_uri = "about:blank";

enum class UnresponsiveAnswer : int { wait = 1, reload = 2 };

// What a failed main-frame load means for the user; nothing when it is no failure to show (a
// load that another replaced, a navigation that became a download or got no content) or one
// that the engine's own handling fits (a scheme it cannot show).
std::optional<LoadFailure> load_failure_of(const GError* error) {
  if (!error) return std::nullopt;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) return std::nullopt;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return std::nullopt;
      default: break;
    }
  }
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  if (monitor && !g_network_monitor_get_network_available(monitor)) return LoadFailure::offline;
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) return LoadFailure::timed_out;
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return std::nullopt;
  // Name resolution, refused, reset or closed connections, TLS and the engine's own transport
  // failures: the server could not be reached.
  return LoadFailure::unreachable;
}

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty: it would match everywhere and the loop
// would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Makes a single-quoted JavaScript literal: a'b becomes 'a\'b'. Only quotes and backslashes are
// escaped, so the text must not contain line breaks.
std::string js_string(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Sixteen random bytes become 32 lowercase hex digits, high half first: 0x3F gives "3f". The
// result needs no escaping in a script or a header.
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
      world ? webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// "name.ext", then "name (1).ext", "name (2).ext", ... until a free one.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, const std::string& suggested) {
  // The suggested name comes from outside, so only its last component counts: "../../a.txt" is
  // saved as "a.txt" inside the folder.
  std::filesystem::path name = std::filesystem::path(suggested).filename();
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  std::error_code ec;
  // Only the last extension is kept apart: "a.tar.gz" becomes "a.tar (1).gz". A failing exists()
  // reports false through ec and ends the search with the current candidate, and the count ends at
  // 9999.
  for (int n = 1; std::filesystem::exists(candidate, ec) && n < 10000; ++n) {
    candidate = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
  }
  return candidate;
}

}  // namespace

struct WebViewHost::Impl : detail::WebViewCore, std::enable_shared_from_this<WebViewHost::Impl> {
  WindowHost* window = nullptr;
  WebViewOptions options;
  std::string body_token;
  std::string relay_key;
  // The mark of the committed document (see evaluate_for_document); empty without one.
  std::string document_mark;
  std::string document_mark_value;

  // UI thread only.
  GtkWidget* view = nullptr;
  // Released by ~WebViewHost, not with the state: the context's scheme bindings hold the state.
  glib::object<WebKitWebContext> context;
  glib::object<WebKitUserContentManager> content;
  std::vector<std::pair<gpointer, gulong>> handlers;
  std::unique_ptr<detail::FileDropTarget> drop_target;
  std::unique_ptr<detail::PopupWindows> popups;
  // Holds the web view and, above it, the loading indication; weak (nulled when destroyed).
  GtkWidget* overlay = nullptr;
  GtkWidget* loading_notice = nullptr;
  // The host's scripts for the page, run together at the end of each turn of the loop.
  detail::ScriptBatch scripts{[this](const std::string& script) { evaluate_now(script); }};
  // The question put while the page's process does not respond; weak, at most one.
  GtkWidget* unresponsive_dialog = nullptr;
  std::unique_ptr<LoadSupervisor> supervisor;
  // The host's status screen: asked for (its own load events are not the page's), then on screen
  // until the next load of the page starts.
  enum class StatusDocument { none, requested, shown };
  StatusDocument status_document = StatusDocument::none;
  // The main-frame load under way failed (or was replaced): its end is not a finished load.
  bool load_failed = false;
  void connect(gpointer instance, const char* signal, GCallback callback) {
    handlers.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
  }

  void disconnect_all() {
    for (auto& [instance, id] : handlers) g_signal_handler_disconnect(instance, id);
    handlers.clear();
  }

  void set_url(const char* uri) { WebViewCore::set_url(uri ? uri : ""); }

  void mark_gone() {
    const bool was_alive = view != nullptr;
    set_alive(false);
    drop_held_scripts();
    scripts.drop();
    drop_target.reset();
    relay_key.clear();
    close_unresponsive_question();
    view = nullptr;
    if (was_alive) {
      end_document();
    } else {
      next_document();
    }
  }

  // The shown document is over (replaced, its process gone, the web view gone): what is
  // addressed to it from now on is dropped, and what it registered with the host goes.
  void end_document() {
    next_document();
    document_mark.clear();
    document_mark_value.clear();
    if (options.document_ended) options.document_ended();
  }

  // Shown by the supervisor: the document that registered with the host is replaced.
  void show_status(const StatusScreen& screen) {
    if (!view || !options.render_status) return;
    const std::string html = options.render_status(screen);
    scripts.flush();
    relay_key.clear();
    end_document();
    status_document = StatusDocument::requested;
    webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(view), html.c_str(), status_uri, nullptr);
  }

  void load(const std::string& url) {
    scripts.flush();
    if (view && !url.empty()) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  }

  void show_loading(bool shown) {
    if (!loading_notice) return;
    if (shown) {
      gtk_widget_show(loading_notice);
    } else {
      gtk_widget_hide(loading_notice);
    }
  }

  void close_unresponsive_question() {
    if (GtkWidget* dialog = std::exchange(unresponsive_dialog, nullptr)) {
      g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&unresponsive_dialog));
      gtk_widget_destroy(dialog);
    }
  }

  void ask_about_unresponsive_page() {
    if (unresponsive_dialog || !view) return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", unresponsive_title);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", unresponsive_text);
    gtk_window_set_title(GTK_WINDOW(dialog), unresponsive_title);
    gtk_dialog_add_button(GTK_DIALOG(dialog), unresponsive_wait, static_cast<int>(UnresponsiveAnswer::wait));
    gtk_dialog_add_button(GTK_DIALOG(dialog), unresponsive_reload, static_cast<int>(UnresponsiveAnswer::reload));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(UnresponsiveAnswer::wait));
    // Not modal: the rest of the program (the window's own close box) stays usable.
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    unresponsive_dialog = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&unresponsive_dialog));
    g_signal_connect(dialog, "response", G_CALLBACK(&Impl::on_unresponsive_answer), this);
    gtk_widget_show_all(dialog);
  }

  static void on_unresponsive_answer(GtkDialog*, gint answer, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->close_unresponsive_question();
    // Ending the hung process reloads the page through web-process-terminated.
    if (answer == static_cast<int>(UnresponsiveAnswer::reload) && self->view) {
      webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(self->view));
    }
  }

  static void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (webkit_web_view_get_is_web_process_responsive(view)) {
      self->close_unresponsive_question();
    } else {
      self->ask_about_unresponsive_page();
    }
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->close_unresponsive_question();
    // Whatever the document registered died with its process.
    self->relay_key.clear();
    self->end_document();
    if (self->supervisor) self->supervisor->content_process_ended();
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->load_failed = true;
    if (!self->supervisor || self->status_document == StatusDocument::requested) return FALSE;
    // A document that has committed stays; only a load that has shown nothing yet is replaced.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) return FALSE;
    const auto failure = load_failure_of(error);
    if (!failure) return FALSE;
    self->supervisor->load_failed(uri ? uri : "", *failure);
    return TRUE;
  }

  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->supervisor) self->supervisor->network_changed(available != FALSE);
  }

  // WebKit takes the page's colour scheme from GTK's dark preference.
  void set_theme_now(Theme theme) {
    // These settings are shared by the widgets of a screen, so the theme reaches beyond this view.
    // The current value is compared first, to avoid a needless change notification for all of
    // them.
    GtkSettings* settings = view ? gtk_widget_get_settings(view) : gtk_settings_get_default();
    if (!settings) return;
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    const gboolean dark = theme == Theme::dark ? TRUE : FALSE;
    if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  bool has_view() const override { return view != nullptr; }

  void evaluate(const std::string& script) override { scripts.add(script); }

  void evaluate_now(const std::string& script) {
    if (!view) return;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // The engine's process commits a document a moment before this thread hears of it: a script
  // sent in that moment would run in the document that replaced the one it is for. So each
  // document is marked, in its own main world, with a name and value that no other document
  // knows, and a script for it runs only where the mark is.
  void evaluate_for_document(std::uint64_t document_number, const std::string& script) override {
    if (document_number != document() || document_mark.empty()) {
      evaluate(script);
      return;
    }
    evaluate("if (window[" + js_string(document_mark) + "] === " + js_string(document_mark_value) + ") {\n" + script +
             "\n}");
  }

  void mark_document() {
    document_mark.clear();
    document_mark_value.clear();
    auto name = random_token();
    auto value = random_token();
    if (!name || !value) return;
    document_mark = "__quillbox_document_" + *name;
    document_mark_value = *value;
    evaluate("Object.defineProperty(window, " + js_string(document_mark) +
             ", { value: " + js_string(document_mark_value) + " });");
  }

  // Each committed document gets a key of its own, handed to its relay in the isolated world;
  // see message_relay.js. It holds for the life of that document: a navigation that never
  // commits (an answer without content, a download) leaves it in place, and the next commit
  // (or the document's end) revokes it before anything of the new document can post.
  void start_relay() {
    if (!options.message_handler) return;
    auto fresh = random_token();
    if (!fresh) return;
    relay_key = *fresh;
    const std::string key = js_string(relay_key);
    const std::string script = "globalThis.__QUILLBOX_RELAY_KEY__ = " + key +
                               "; if (globalThis.__QUILLBOX_RELAY_START__) globalThis.__QUILLBOX_RELAY_START__(" + key +
                               ");";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                        relay_world, nullptr, nullptr, nullptr, nullptr);
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // What the host queued for the page goes before the load moves on.
    self->scripts.flush();
    const char* raw_uri = webkit_web_view_get_uri(view);
    const std::string_view uri = raw_uri ? raw_uri : "";
    self->set_url(raw_uri);
    // The host's status screen is not the page: none of its events reach the supervisor, and it
    // gets no key, no relay and no committed script.
    if (self->status_document != StatusDocument::none) {
      // A link of the screen may start its load while the address still names the screen; the
      // page's commit always names the page.
      const bool own = uri == status_uri;
      if (own || event == WEBKIT_LOAD_FINISHED) {
        if (event == WEBKIT_LOAD_COMMITTED && own) self->status_document = StatusDocument::shown;
        return;
      }
      self->status_document = StatusDocument::none;
    }
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        // The old document keeps its key until the new one commits: what it posts meanwhile
        // carries its own origin, never the destination's.
        self->load_failed = false;
        if (self->supervisor) self->supervisor->load_started(uri);
        break;
      case WEBKIT_LOAD_COMMITTED:
        // Its start may have gone unseen (a link of the status screen); a failure from here on
        // is this document's own.
        self->load_failed = false;
        self->relay_key.clear();
        self->end_document();
        self->mark_document();
        self->start_relay();
        if (!self->options.committed_script.empty()) self->evaluate(self->options.committed_script);
        self->page_committed();
        if (self->supervisor) self->supervisor->load_committed(uri);
        break;
      case WEBKIT_LOAD_FINISHED:
        if (self->supervisor && !std::exchange(self->load_failed, false)) {
          std::optional<int> status;
          if (WebKitWebResource* main = webkit_web_view_get_main_resource(view)) {
            if (WebKitURIResponse* response = webkit_web_resource_get_response(main)) {
              if (const guint code = webkit_uri_response_get_status_code(response); code != 0) {
                status = static_cast<int>(code);
              }
            }
          }
          self->supervisor->load_finished(uri, status);
        }
        break;
      default: break;
    }
  }

  static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    static_cast<Impl*>(data)->set_url(webkit_web_view_get_uri(view));
  }

  static void on_close(WebKitWebView* view, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The page asked to close itself: the page goes, and with it everything it registered; the
    // window stays.
    self->supervisor.reset();
    self->mark_gone();
    gtk_widget_destroy(GTK_WIDGET(view));
  }

  static void on_view_destroyed(GtkWidget* view, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The view is finalized after this; its handlers go with it and must not be disconnected later.
    std::erase_if(self->handlers, [view](const auto& handler) { return handler.first == view; });
    self->supervisor.reset();
    self->mark_gone();
  }

  static void on_zoom(WebKitWebView* view, GParamSpec*, gpointer) {
    // Setting the level raises this notification again; the second call finds 1.0 and stops there.
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
  }

  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    // Ctrl with the wheel would zoom; the page still gets plain scrolling.
    return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
  }

  // "<key>\n<origin>\n<text>" from the relay; the origin is the sending document's own.
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto* self = static_cast<Impl*>(data);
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

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    const auto& folder = *static_cast<const std::filesystem::path*>(data);
    // Without a download folder the engine chooses, as it does for any browser.
    if (folder.empty()) return FALSE;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path target = unique_download_path(folder, suggested ? suggested : "");
    if (const glib::text uri{g_filename_to_uri(target.c_str(), nullptr, nullptr)}) {
      webkit_download_set_destination(download, uri.get());
    }
    return TRUE;
  }

  // The download may outlive this web view: it keeps its own copy of the folder.
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* folder = new std::filesystem::path(static_cast<Impl*>(data)->options.download_directory);
    g_signal_connect_data(
        download, "decide-destination", G_CALLBACK(&Impl::on_decide_destination), folder,
        [](gpointer copy, GClosure*) { delete static_cast<std::filesystem::path*>(copy); }, GConnectFlags(0));
  }
};

namespace {

struct SchemeBinding {
  std::weak_ptr<WebViewHost::Impl> state;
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
    detail::finish_scheme_request(
        request, base::SchemeResponse{403, {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}}, {}});
    return;
  }
  const WebCustomScheme& scheme = state->options.schemes[binding->index];
  if (!scheme.handler) {
    detail::finish_scheme_request(request, base::SchemeResponse{404, {{"Content-Type", "text/plain"}}, {}});
    return;
  }
  auto read = detail::read_scheme_request(request, state->body_token, scheme.may_read_body);
  if (!read) {
    const std::string& text = read.error().text;
    const int status = text == detail::body_too_large_text ? 413 : 400;
    detail::finish_scheme_request(
        request, base::SchemeResponse{status,
                                      {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
                                      std::vector<std::uint8_t>(text.begin(), text.end())});
    return;
  }
  scheme.handler(std::move(*read), detail::make_responder(*state->loop, request));
}

void delete_binding(gpointer data) { delete static_cast<SchemeBinding*>(data); }

}  // namespace

WebViewHost::WebViewHost(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

result<std::unique_ptr<WebViewHost>> WebViewHost::create(EventLoop& loop, WindowHost& window, WebViewOptions options) {
  auto* toplevel = GTK_WIDGET(gtk::native_window(window));
  if (!toplevel) return fail("failed to create webview: the window is gone");

  std::error_code ec;
  std::filesystem::create_directories(options.data_directory, ec);
  if (ec) return fail(ec.message());

  auto token = random_token();
  if (!token) return fail("failed to create webview: " + token.error().text);
  auto gate_word = random_token();
  if (!gate_word) return fail("failed to create webview: " + gate_word.error().text);

  auto state = std::make_shared<Impl>();
  state->loop = &loop;
  state->window = &window;
  state->label = options.label;
  state->body_token = *token;
  state->options = std::move(options);
  Impl& s = *state;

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
    webkit_web_context_register_uri_scheme(s.context.get(), name.c_str(), &on_scheme_request,
                                           new SchemeBinding{state, i}, &delete_binding);
    // Secure, so that an https page may call it; never "local", which would block it.
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    scheme_list += (i ? "," : "") + js_string(name);
  }
  scheme_list += "]";
  // The engine gives the page's popups every script below: each runs only where the host says
  // it is in this web view.
  const detail::OwnViewGate gate(s.context.get(), *gate_word,
                                 [weak = std::weak_ptr<Impl>(state)](WebKitWebView* asking) {
                                   const auto self = weak.lock();
                                   return self && self->view && asking == WEBKIT_WEB_VIEW(self->view);
                                 });

  s.content.reset(webkit_user_content_manager_new());
  std::string guard(embedded::host_scheme_body_guard_js);
  guard = replace_all(std::move(guard), "'__BODY_TOKEN__'", js_string(s.body_token));
  guard = replace_all(std::move(guard), "'__BODY_HEADER__'", js_string(detail::body_token_header));
  guard = replace_all(std::move(guard), "__SCHEMES__", scheme_list);
  guard = replace_all(std::move(guard), "__CAPTURED_NATIVES__", std::string(embedded::captured_natives_js));
  WebKitUserContentManager* content = s.content.get();
  add_script(content, gate.check_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, relay_world);
  // First, in every frame: the host's own scripts then send through the guard like everyone
  // else, since its mark and nothing else lets the host open a body (the key they carry proves
  // who sent a request, not what its body is). Still before any of the page's scripts.
  add_script(content, gate.page_script(guard), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  if (s.options.message_handler) {
    s.connect(content, "script-message-received::ipc", G_CALLBACK(&Impl::on_message));
    webkit_user_content_manager_register_script_message_handler_in_world(content, message_channel_name, relay_world);
    add_script(content, gate.isolated_script(embedded::host_message_relay_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
               relay_world);
    add_script(content, gate.page_script(embedded::host_message_channel_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
               nullptr);
  }
  for (const auto& script : s.options.scripts) {
    add_script(content, gate.page_script(script), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }

  const glib::object<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-javascript", TRUE, "enable-developer-extras", FALSE, "media-playback-requires-user-gesture", FALSE,
      "enable-back-forward-navigation-gestures", FALSE,
      // A page restored from the back/forward cache would come back with its old key and
      // listeners, which the host has already let go of: going back loads the page afresh.
      "enable-page-cache", FALSE, nullptr));
  const glib::object<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  s.view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context.get(), "user-content-manager",
                                   content, "settings", settings.get(), "website-policies", policies.get(), nullptr));
  s.set_alive(true);

  s.connect(s.view, "load-changed", G_CALLBACK(&Impl::on_load_changed));
  s.connect(s.view, "notify::uri", G_CALLBACK(&Impl::on_uri_changed));
  s.connect(s.view, "close", G_CALLBACK(&Impl::on_close));
  s.connect(s.view, "destroy", G_CALLBACK(&Impl::on_view_destroyed));
  s.connect(s.view, "notify::zoom-level", G_CALLBACK(&Impl::on_zoom));
  s.connect(s.view, "scroll-event", G_CALLBACK(&Impl::on_scroll));
  s.connect(s.view, "web-process-terminated", G_CALLBACK(&Impl::on_web_process_terminated));
  s.connect(s.view, "notify::is-web-process-responsive", G_CALLBACK(&Impl::on_responsive_changed));
  if (s.options.render_status) {
    LoadSupervisorOptions recovery = s.options.recovery;
    if (recovery.app_url.empty()) recovery.app_url = s.options.url;
    const std::weak_ptr<Impl> weak = state;
    s.supervisor = std::make_unique<LoadSupervisor>(loop, std::move(recovery),
                                                    LoadSupervisorActions{
                                                        .show_status =
                                                            [weak](const StatusScreen& screen) {
                                                              if (auto self = weak.lock()) self->show_status(screen);
                                                            },
                                                        .load =
                                                            [weak](const std::string& url) {
                                                              if (auto self = weak.lock()) self->load(url);
                                                            },
                                                        .recreate = nullptr,
                                                        .show_loading =
                                                            [weak](bool shown) {
                                                              if (auto self = weak.lock()) self->show_loading(shown);
                                                            },
                                                    });
    s.connect(s.view, "load-failed", G_CALLBACK(&Impl::on_load_failed));
    if (GNetworkMonitor* monitor = g_network_monitor_get_default()) {
      s.connect(monitor, "network-changed", G_CALLBACK(&Impl::on_network_changed));
    }
  }
  s.connect(s.context.get(), "download-started", G_CALLBACK(&Impl::on_download_started));
  s.popups = std::make_unique<detail::PopupWindows>(WEBKIT_WEB_VIEW(s.view));

  // The loading indication lies over the web view, centred, and lets every input through.
  s.overlay = gtk_overlay_new();
  g_object_add_weak_pointer(G_OBJECT(s.overlay), reinterpret_cast<gpointer*>(&s.overlay));
  gtk_container_add(GTK_CONTAINER(s.overlay), s.view);
  s.loading_notice = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  g_object_add_weak_pointer(G_OBJECT(s.loading_notice), reinterpret_cast<gpointer*>(&s.loading_notice));
  gtk_widget_set_halign(s.loading_notice, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(s.loading_notice, GTK_ALIGN_CENTER);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  GtkWidget* notice_text = gtk_label_new(loading_text);
  gtk_box_pack_start(GTK_BOX(s.loading_notice), spinner, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(s.loading_notice), notice_text, FALSE, FALSE, 0);
  gtk_widget_show(spinner);
  gtk_widget_show(notice_text);
  gtk_widget_set_no_show_all(s.loading_notice, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(s.overlay), s.loading_notice);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(s.overlay), s.loading_notice, TRUE);

  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(toplevel))) gtk_container_remove(GTK_CONTAINER(toplevel), old);
  gtk_container_add(GTK_CONTAINER(toplevel), s.overlay);
  if (s.options.file_drop_handler) {
    s.drop_target = std::make_unique<detail::FileDropTarget>(toplevel, s.view, s.options.file_drop_handler);
  }
  gtk_widget_show(s.view);
  gtk_widget_show(s.overlay);
  s.set_theme_now(s.options.theme);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(s.view), s.options.url.c_str());
  if (s.options.focus) gtk_widget_grab_focus(s.view);

  return std::unique_ptr<WebViewHost>(new WebViewHost(std::move(state)));
}

WebViewHost::~WebViewHost() {
  Impl& s = *m_impl;
  s.supervisor.reset();
  s.popups.reset();
  s.drop_target.reset();
  GtkWidget* view = s.view;
  s.disconnect_all();
  s.mark_gone();
  if (view) gtk_widget_destroy(view);
  if (GtkWidget* overlay = s.overlay) {
    g_object_remove_weak_pointer(G_OBJECT(overlay), reinterpret_cast<gpointer*>(&s.overlay));
    if (s.loading_notice)
      g_object_remove_weak_pointer(G_OBJECT(s.loading_notice), reinterpret_cast<gpointer*>(&s.loading_notice));
    s.overlay = nullptr;
    s.loading_notice = nullptr;
    gtk_widget_destroy(overlay);
  }
  s.content.reset();
  s.context.reset();
}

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
