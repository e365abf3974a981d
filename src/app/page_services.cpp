// SPDX-License-Identifier: MIT
#include "app/page_services.hpp"

#include <utility>

#include "app/app_updater_host.hpp"
#include "app/installer_kind.hpp"
#include "app/services/base_directory.hpp"
#include "app/services/builtin_services.hpp"
#include "app/services/path_rules.hpp"
#include "opener/base_directories.hpp"
#include "update/updater_service.hpp"

namespace quillbox::app {

result<PageServices> make_page_services(const AppHandle& app, std::shared_ptr<bridge::WebViewPort> port) {
  const AppContext& context = app.context();
  app::services::AppInfo info;
  info.name = context.product.name;
  info.version = context.product.version.to_string();
  info.identifier = context.config.identifier;
  if (const auto kind = installer_kind(); kind != update::BundleType::none) {
    info.bundle_type = std::string(update::bundle_type_word(kind));
  }
  info.shell_version = std::string(app::services::shell_version());

  auto builtin = app::services::make_builtin_services(
      app::services::host_builtin_options(app.host(), std::move(port), std::move(info)));

  auto updater_host = make_app_updater_host(app);
  if (!updater_host) return unexpected(std::move(updater_host).error());

  PageServices services;
  services.registry = std::make_shared<bridge::ServiceRegistry>();
  services.events = builtin.events;
  services.resources = builtin.resources;
  services.file_scopes = builtin.file_scopes;
  for (auto& service : builtin.ordered) services.registry->add(std::move(service));
  services.registry->add(std::make_shared<update::UpdaterService>(*updater_host, services.resources));
  opener::OpenerOptions opener_options;
  opener_options.base_directories = app::services::scope_variable_resolver(
      app::services::system_folder_lookup(), context.config.identifier, app::services::native_path_style());
  services.opener = std::make_shared<opener::OpenerService>(std::move(opener_options));
  services.registry->add(services.opener);

  app.host().set_exit_cleanup([resources = services.resources] { resources->clear(); });
  return services;
}

}  // namespace quillbox::app
