// SPDX-License-Identifier: MIT
#include "app/services/builtin_services.hpp"

#include <utility>

#include "app/services/image_service.hpp"
#include "app/services/menu_service.hpp"
#include "app/services/path_service.hpp"
#include "app/services/resources_service.hpp"
#include "app/services/webview_service.hpp"
#include "app/services/window_service.hpp"
#include "host/application_windows.hpp"

namespace quillbox::app::services {

// Builds the page services from one set of options and wires them together through the objects
// they share. host_builtin_options fills the options from the running application, and
// make_builtin_services turns them into the ordered list plus direct handles to the parts the
// caller still needs. The resources, image and menu services work on the same resource tables, and
// the image and menu services read files under the same scope. A chosen menu item travels from the
// menu service through a callback to the event service.
std::string_view shell_version() noexcept { return QUILLBOX_SHELL_VERSION; }

BuiltinServices make_builtin_services(const BuiltinServicesOptions& options) {
  BuiltinServices out;
  const bridge::Spawner spawn = options.spawn ? options.spawn : bridge::shared_pool_spawner();
  out.resources = std::make_shared<bridge::ResourceTables>();
  out.events = std::make_shared<bridge::EventService>(options.port, spawn);
  out.app = std::make_shared<AppService>(options.app);
  out.file_scopes = options.file_scopes ? options.file_scopes : std::make_shared<base::FileScopes>();
  const ReadScope image_files{.files = out.file_scopes, .download_folder = [folders = options.folders] {
                                return folders(BaseDirectory::download);
                              }};

  std::weak_ptr<bridge::EventService> events = out.events;
  auto menu_event = [events](const std::string& window_label, const std::string& id) {
    // The event reaches the pages of the window whose menu it was.
    if (auto target = events.lock())
      (void)target->emit_to(bridge::EmitTarget::window(window_label), menu_event_name, id);
  };

  out.ordered = {
      std::make_shared<PathService>(PathServiceOptions{.identifier = options.app.identifier,
                                                       .style = native_path_style(),
                                                       .folders = options.folders,
                                                       .current_dir = {}}),
      out.events,
      std::make_shared<WindowService>(options.windows, options.post_to_ui),
      std::make_shared<WebViewService>(options.windows, options.post_to_ui),
      out.app,
      std::make_shared<ResourcesService>(out.resources),
      std::make_shared<ImageService>(out.resources, spawn, image_files),
      std::make_shared<MenuService>(MenuServiceOptions{.tables = out.resources,
                                                       .native = options.menus,
                                                       .post_to_ui = options.post_to_ui,
                                                       .on_menu_event = menu_event,
                                                       .about = AboutInfo{.name = options.app.name,
                                                                          .version = options.app.version,
                                                                          .copyright = {},
                                                                          .comments = {},
                                                                          .license = {},
                                                                          .website = {},
                                                                          .authors = {}},
                                                       .files = image_files}),
  };
  return out;
}

BuiltinServicesOptions host_builtin_options(host::Application& application, std::shared_ptr<bridge::WebViewPort> port,
                                            AppInfo app) {
  host::EventLoop* loop = &application.loop();
  return BuiltinServicesOptions{
      .port = std::move(port),
      .app = std::move(app),
      .windows = std::make_shared<host::ApplicationWindows>(application),
      .menus = make_native_menus(application),
      .post_to_ui = [loop](std::function<void()> task) { return loop->post(std::move(task)); },
      .folders = system_folder_lookup(),
      .spawn = {},
      .file_scopes = {},
  };
}

}  // namespace quillbox::app::services
