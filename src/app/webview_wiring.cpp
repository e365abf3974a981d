// SPDX-License-Identifier: MIT
#include "app/webview_wiring.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/greet.hpp"
#include "base/http/scheme_message.hpp"
#include "base/url/url.hpp"
#include "app/page_services.hpp"
#include "app/services/base_directory.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/command/scheme_handler.hpp"
#include "bridge/scripts/script_bundle.hpp"
#include "embedded/host_drag_region_js.hpp"
#include "app/status_page.hpp"
#include "app/user_data_folder.hpp"
#include "host/ui_owned.hpp"
#include "host/web_view_host.hpp"
#include "opener/link_script.hpp"
#include "opener/opener_service.hpp"

namespace quillbox::app {
// Named rather than unnamed: the wiring's parts, a member type of a class the header declares,
// hold the table.
namespace wiring_detail {

// The web views by label, for the bridge.
class WebViewTable final : public bridge::WebViewPort {
 public:
  // Replaces an entry already stored under the label, which would drop the old reference while the
  // lock is held. create_web_view rules that out by refusing a label that find() still returns.
  void add(std::string label, std::shared_ptr<host::WebViewHost> view, std::string window_label) {
    std::lock_guard lock(m_mutex);
    m_entries.insert_or_assign(std::move(label), Entry{std::move(view), std::move(window_label)});
  }

  // Returns the entry's web view so that the caller releases it outside the lock.
  std::shared_ptr<host::WebViewHost> remove(std::string_view label) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(label);
    if (found == m_entries.end()) return nullptr;
    // The reference is moved out before the erase, so the erase destroys an empty pointer and the
    // view's teardown, if this was its last reference, runs in the caller with the mutex free.
    auto view = std::move(found->second.view);
    m_entries.erase(found);
    return view;
  }

  // The labels of the window's web views that still live.
  std::vector<std::string> live_views_of_window(std::string_view window) const {
    std::vector<std::shared_ptr<host::WebViewHost>> views;
    std::vector<std::string> labels;
    {
      std::lock_guard lock(m_mutex);
      for (const auto& [label, entry] : m_entries) {
        if (entry.window_label == window && entry.view) {
          views.push_back(entry.view);
          labels.push_back(label);
        }
      }
    }
    std::vector<std::string> live;
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (views[i]->exists()) live.push_back(labels[i]);
    }
    return live;
  }

  // Copies the reference under the lock, so the view stays alive for the caller even if remove()
  // drops the entry straight afterwards. eval_script, exists and current_url come through here and
  // call the view with the mutex free, so a view call that leads back into the table does not
  // deadlock on it.
  std::shared_ptr<host::WebViewHost> find(std::string_view label) const {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(label);
    return found == m_entries.end() ? nullptr : found->second.view;
  }

  result<void> eval_script(std::string_view webview_label, bridge::DocumentId document, std::string script) override {
    auto view = find(webview_label);
    if (!view) return fail("webview not found");
    return view->eval_script(document, std::move(script));
  }

  bridge::DocumentId document(std::string_view webview_label) const override {
    auto view = find(webview_label);
    return view && view->exists() ? view->document() : bridge::any_document;
  }

  // An entry alone is not enough: the view itself must also report that it exists.
  bool exists(std::string_view webview_label) const override {
    auto view = find(webview_label);
    return view && view->exists();
  }

  // The label lives in the entry, not in the view, so this reads the map directly and returns a
  // copy that outlives the entry.
  std::optional<std::string> window_label(std::string_view webview_label) const override {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(webview_label);
    if (found == m_entries.end()) return std::nullopt;
    return found->second.window_label;
  }

  std::optional<std::string> current_url(std::string_view webview_label) const override {
    auto view = find(webview_label);
    if (!view) return std::nullopt;
    return view->current_url();
  }

 private:
  struct Entry {
    std::shared_ptr<host::WebViewHost> view;
    std::string window_label;
  };
  mutable std::mutex m_mutex;
  // std::less<> lets find() compare a string_view with the keys without building a std::string
  // first.
  std::map<std::string, Entry, std::less<>> m_entries;
};

}  // namespace wiring_detail

using wiring_detail::WebViewTable;

namespace {

// The program's own commands, after those of a program built on this one. With none of those,
// the dispatcher calls the program's handler itself.
bridge::OwnCommandHandler own_command_handler(std::vector<bridge::OwnCommandHandler> added) {
  if (added.empty()) return &handle_command;
  return [added = std::move(added)](bridge::CommandInvocation& invocation) {
    for (const auto& handler : added) {
      if (handler(invocation)) return true;
    }
    return handle_command(invocation);
  };
}

}  // namespace

// The bridge's process-wide parts; the members are thread-safe.
struct WebViewWiring::Parts {
  std::shared_ptr<WebViewTable> table;
  std::shared_ptr<bridge::ServiceRegistry> services;
  std::shared_ptr<bridge::EventService> events;
  std::shared_ptr<bridge::ChannelDataQueue> channel_queue;
  std::shared_ptr<const bridge::Dispatcher> dispatcher;
  std::shared_ptr<opener::OpenerService> opener;
  std::shared_ptr<base::FileScopes> file_scopes;
};

result<void> WebViewWiring::build_parts(const AppHandle& app, std::string_view invoke_key) {
  auto built = std::make_unique<Parts>();
  Parts& parts = *built;
  parts.table = std::make_shared<WebViewTable>();
  auto services = make_page_services(app, parts.table);
  if (!services) return unexpected(std::move(services).error());
  parts.services = services->registry;
  parts.events = services->events;
  parts.opener = services->opener;
  parts.file_scopes = services->file_scopes;
  parts.channel_queue = std::make_shared<bridge::ChannelDataQueue>();

  const AppContext& context = app.context();
  bridge::DispatcherOptions options;
  options.invoke_key = std::string(invoke_key);
  options.origin_rules.app_url = context.config.frontend_url;
  options.grant = std::make_shared<const bridge::ResolvedGrant>(context.grant);
  options.has_app_manifest = false;
  options.handle_command = own_command_handler(std::move(m_extras.own_commands));
  options.services = parts.services;
  options.channel_queue = parts.channel_queue;
  parts.dispatcher = std::make_shared<bridge::Dispatcher>(std::move(options));

  // A live document that listens for the close request decides itself whether the window
  // closes. Its listeners go when the document does (document_ended), and a web view that is
  // gone holds nothing.
  app.host().set_close_guard([events = parts.events, table = parts.table](const std::string& window_label) {
    for (const std::string& label : table->live_views_of_window(window_label)) {
      const bridge::DocumentId shown = table->document(label);
      for (const auto& listener : events->registry().listeners(label, "shell://close-requested")) {
        if (listener.document == shown) return true;
      }
    }
    return false;
  });
  m_parts = std::move(built);
  if (m_extras.events_built) m_extras.events_built(m_parts->events);
  return {};
}

namespace {

// nlohmann::json reads a braced list of pairs that each start with a string as an object, so this
// gives {"width": ..., "height": ...} and not nested arrays.
nlohmann::json size_json(const host::PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }
nlohmann::json position_json(const host::PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }
const char* theme_name(host::Theme theme) { return theme == host::Theme::dark ? "dark" : "light"; }

// The page's name and payload of a window event.
std::pair<std::string, nlohmann::json> page_event(const host::WindowEvent& event) {
  // The branch is picked at compile time for each alternative. An alternative added to WindowEvent
  // needs its own branch, as no default return follows the chain. WindowFocused yields two page
  // names: "focus" when its flag is true, "blur" when false.
  return std::visit(
      [](const auto& e) -> std::pair<std::string, nlohmann::json> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, host::WindowResized>) return {"resize", size_json(e.inner_size)};
        if constexpr (std::is_same_v<E, host::WindowMoved>) return {"move", position_json(e.position)};
        if constexpr (std::is_same_v<E, host::WindowCloseRequested>) return {"close-requested", nullptr};
        if constexpr (std::is_same_v<E, host::WindowDestroyed>) return {"destroyed", nullptr};
        if constexpr (std::is_same_v<E, host::WindowFocused>) return {e.focused ? "focus" : "blur", nullptr};
        if constexpr (std::is_same_v<E, host::WindowScaleFactorChanged>) {
          return {"scale-change", {{"scaleFactor", e.scale_factor}, {"size", size_json(e.inner_size)}}};
        }
        if constexpr (std::is_same_v<E, host::WindowThemeChanged>) return {"theme-changed", theme_name(e.theme)};
      },
      event);
}

std::pair<std::string, nlohmann::json> page_event(const host::FileDragEvent& event) {
  switch (event.kind) {
    case host::FileDragEvent::Kind::enter:
      return {"drag-enter", {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case host::FileDragEvent::Kind::over: return {"drag-over", {{"position", position_json(event.position)}}};
    case host::FileDragEvent::Kind::drop:
      return {"drag-drop", {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case host::FileDragEvent::Kind::leave: break;
  }
  return {"drag-leave", nullptr};
}

void emit_window_event(bridge::EventService& events, const std::string& window_label,
                       std::pair<std::string, nlohmann::json> event) {
  // A page that is gone or has no listener simply misses the event.
  (void)events.emit_to(bridge::EmitTarget::any_label(window_label), "shell://" + event.first, event.second);
}

// Whether the web view shows a document of `origin` now. Thread: UI.
bool shows_origin(const std::shared_ptr<WebViewTable>& table, const std::string& label, const std::string& origin) {
  const auto url = table ? table->current_url(label) : std::nullopt;
  if (!url) return false;
  const auto parsed = base::Url::parse(*url);
  return parsed && parsed->origin() != "null" && parsed->origin() == origin;
}

// An external kind without an address falls through to the asset path. For app_path "index.html"
// the result is the asset scheme's root followed by "/index.html".
std::string page_address(const WindowSettings& settings) {
  if (settings.url.kind == WindowUrl::Kind::external && settings.url.external) return settings.url.external->href();
  return bridge::custom_scheme_root(bridge::asset_scheme, settings.use_https_scheme) + "/" + settings.url.app_path;
}

}  // namespace

WebViewWiring::WebViewWiring(WebViewExtras extras) : m_extras(std::move(extras)) {}

WebViewWiring::~WebViewWiring() = default;

result<void> WebViewWiring::create_web_view(const AppHandle& app, std::string_view invoke_key, host::WindowHost& window,
                                            const WindowSettings& settings) {
  if (!m_parts) {
    if (auto built = build_parts(app, invoke_key); !built) return built;
  }
  const Parts& parts = *m_parts;
  const AppContext& context = app.context();
  const std::string label = settings.label;
  const std::string window_label = window.label();

  if (parts.table->find(label)) return fail("a webview with label `" + label + "` already exists");

  bridge::ScriptBundleOptions bundle;
  bundle.invoke_key = std::string(invoke_key);
  bundle.window_label = window_label;
  bundle.webview_label = label;
  bundle.freeze_prototype = context.config.security.freeze_prototype;
  bundle.use_https_scheme = settings.use_https_scheme;
  bundle.service_scripts = parts.services->page_scripts();
  bundle.key_from_host = bridge::platform_form.key_from_host;

  host::WebViewOptions options;
  options.label = label;
  options.url = page_address(settings);
  options.data_directory = user_data_folder(context.config.identifier);
  options.download_directory =
      app::services::system_folder_lookup()(app::services::BaseDirectory::download).value_or(std::string());
  options.https_schemes = settings.use_https_scheme;
  for (const std::string& script : m_extras.early_page_scripts) options.scripts.push_back(script);
  for (auto& script : bridge::ScriptBundle::build(bundle)) options.scripts.push_back(std::move(script.source));
  options.scripts.emplace_back(embedded::host_drag_region_js);
  if (parts.opener->opens_links()) options.scripts.emplace_back(opener::link_script());
  for (const std::string& script : m_extras.page_scripts) options.scripts.push_back(script);
  options.theme = window.theme();

  // Both transports hand their requests to the dispatcher itself, and the scheme asks it whether
  // a request's body may be read.
  const bridge::WebViewRef self(parts.table, label);
  options.schemes.push_back({std::string(bridge::bridge_scheme), bridge::BridgeSchemeHandler(self, parts.dispatcher),
                             bridge::BridgeSchemeGate(parts.dispatcher)});
  // This program carries no page assets: every asset request is answered 404.
  options.schemes.push_back({std::string(bridge::asset_scheme), nullptr, nullptr});
  options.message_handler = bridge::BridgeMessageHandler(self, parts.dispatcher, parts.channel_queue);
  if (settings.drag_drop_enabled) {
    options.file_drop_handler = [events = parts.events, scopes = parts.file_scopes,
                                 table = std::weak_ptr<WebViewTable>(parts.table), label, window_label,
                                 app_origin = context.config.frontend_url.origin()](const host::FileDragEvent& event) {
      // What the user drops on a page that is not the application's is the application's
      // business neither now nor later: it is neither admitted nor announced.
      if (!shows_origin(table.lock(), label, app_origin)) return;
      // The page may read what the user dropped, and only once it was dropped: a drag that
      // merely passes over the window grants nothing.
      if (event.kind == host::FileDragEvent::Kind::drop) scopes->admit(event.paths);
      emit_window_event(*events, window_label, page_event(event));
    };
  }
  if (bundle.key_from_host) options.committed_script = bridge::ScriptBundle::invoke_key_delivery(invoke_key);
  options.document_ended = [events = parts.events, label] { events->registry().clear(label); };
  // When the application cannot be shown, the program's own status screen says why and brings
  // it back by itself.
  options.render_status = [name = context.product.name](const host::StatusScreen& screen) {
    return render_status_page(name, screen);
  };
  if (m_extras.recovery) options.recovery = *m_extras.recovery;
  options.recovery.app_url = context.config.frontend_url.href();
  options.focus = settings.focus;

  host::EventLoop& loop = app.host().loop();
  auto created = host::WebViewHost::create(loop, window, std::move(options));
  if (!created) return unexpected(std::move(created).error());
  // Workers reach the web view through the table for as long as one call lasts; should the
  // table let go meanwhile, the worker's reference is the last.
  std::shared_ptr<host::WebViewHost> view = host::make_ui_owned(loop, std::move(*created));
  parts.table->add(label, view, window_label);

  window.add_listener([events = parts.events, table = parts.table, weak = std::weak_ptr<host::WebViewHost>(view), label,
                       window_label](const host::WindowEvent& event) {
    if (const auto* theme = std::get_if<host::WindowThemeChanged>(&event)) {
      if (auto current = weak.lock()) current->set_theme(theme->theme);
    }
    emit_window_event(*events, window_label, page_event(event));
    if (std::holds_alternative<host::WindowDestroyed>(event)) table->remove(label);
  });
  return {};
}

}  // namespace quillbox::app
