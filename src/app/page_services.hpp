// SPDX-License-Identifier: MIT
#pragma once
// Every service a page can reach, in registration order: the shell's built-in services, then
// "updater", then "opener".

#include <memory>

#include "app/app_handle.hpp"
#include "base/file_scopes.hpp"
#include "base/result.hpp"
#include "bridge/event/event_service.hpp"
#include "bridge/resource_table.hpp"
#include "bridge/service_registry.hpp"
#include "bridge/webview_port.hpp"
#include "opener/opener_service.hpp"

namespace quillbox::app {

struct PageServices {
  std::shared_ptr<bridge::ServiceRegistry> registry;
  std::shared_ptr<bridge::EventService> events;
  // What pages hold by id; released by the application's exit clean-up.
  std::shared_ptr<bridge::ResourceTables> resources;
  std::shared_ptr<opener::OpenerService> opener;
  // Dropped paths, admitted before the page hears of the drop.
  std::shared_ptr<base::FileScopes> file_scopes;
};

// Builds and registers the services, and makes the application's exit clean-up release the
// resource tables. Fails when the update settings cannot be read. Thread: UI, during setup.
result<PageServices> make_page_services(const AppHandle& app, std::shared_ptr<bridge::WebViewPort> port);

}  // namespace quillbox::app
