// SPDX-License-Identifier: MIT
#pragma once
// The shell's built-in page services, in the order the application registers them:
// "path", "event", "window", "webview", "app", "resources", "image", "menu". There is no
// "tray" service, so tray commands are answered with the bridge's not-found text.

#include <memory>
#include <string_view>
#include <vector>

#include "base/file_scopes.hpp"
#include "bridge/event/event_service.hpp"
#include "bridge/resource_table.hpp"
#include "bridge/service.hpp"
#include "bridge/webview_port.hpp"
#include "host/application.hpp"
#include "host/window_system.hpp"
#include "app/services/app_service.hpp"
#include "app/services/base_directory.hpp"
#include "app/services/command_reply.hpp"
#include "app/services/native_menus.hpp"

namespace quillbox::app::services {

// The version of the shell itself (the project version), for the app service.
std::string_view shell_version() noexcept;

// The event name under which a chosen menu item's id reaches the page of its window.
inline constexpr std::string_view menu_event_name = "shell://menu-event";

struct BuiltinServicesOptions {
  // Reaches every web view; the event service delivers through it.
  std::shared_ptr<bridge::WebViewPort> port;
  // `app.bundle_type` comes from the executable's installer-kind marker, and
  // `app.identifier` also names the per-application folders of the path service.
  AppInfo app;
  std::shared_ptr<host::WindowSystem> windows;
  std::shared_ptr<NativeMenus> menus;  // may be null: no native menus
  UiPoster post_to_ui;
  FolderLookup folders = system_folder_lookup();
  // Empty: the process's shared task pool.
  bridge::Spawner spawn;
  // What the user dropped on windows; the image service reads files only there and in the
  // download folder. Null: a new, empty record.
  std::shared_ptr<base::FileScopes> file_scopes = nullptr;
};

struct BuiltinServices {
  std::vector<std::shared_ptr<bridge::Service>> ordered;  // registration order
  std::shared_ptr<bridge::EventService> events;
  std::shared_ptr<AppService> app;
  // One table per web view; release a web view's with `remove` when it goes away and all of
  // them with `clear` at exit clean-up.
  std::shared_ptr<bridge::ResourceTables> resources;
  // Admit dropped paths here before the page hears of the drop.
  std::shared_ptr<base::FileScopes> file_scopes;
};

// Builds the services; nothing is registered yet. Thread: UI.
BuiltinServices make_builtin_services(const BuiltinServicesOptions& options);

// The options for the running application: its windows and menus through the back end, and
// the UI thread reached through its event loop. `application` must outlive the services.
// Thread: UI.
BuiltinServicesOptions host_builtin_options(host::Application& application, std::shared_ptr<bridge::WebViewPort> port,
                                            AppInfo app);

}  // namespace quillbox::app::services
