// SPDX-License-Identifier: MIT
#pragma once
// The "updater" service: check, download, install and download_and_install for the page, with
// found updates and downloaded packages kept in the calling web view's resource table.

#include <cstddef>
#include <memory>
#include <string_view>
#include "update/package_bytes.hpp"

#include "bridge/event/event_service.hpp"
#include "bridge/service.hpp"
#include "bridge/resource_table.hpp"
#include "update/update_client.hpp"
#include "update/updater_host.hpp"

namespace quillbox::update {

using bridge::ResourceTable;
using bridge::ResourceTables;

inline constexpr std::string_view updater_service_name = "updater";

// Runs a task on the process's network task pool, where update commands wait on the server.
// Thread: any.
bridge::Spawner network_pool_spawner();

// A verified package kept for the page between `download` and `install`.
struct DownloadedPackage {
  PackageBytes bytes;
};

class UpdaterService final : public bridge::Service, public std::enable_shared_from_this<UpdaterService> {
 public:
  // Create with std::make_shared: running commands keep the service alive. `check_options`
  // carries test seams only (the HTTP client factory).
  UpdaterService(std::shared_ptr<UpdaterHost> host, std::shared_ptr<ResourceTables> tables,
                 bridge::Spawner spawn = network_pool_spawner(), UpdateCheckOptions check_options = {});

  std::string_view name() const override { return updater_service_name; }
  // Every command runs as its own task and answers from there. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  void check(const bridge::CommandInvocation& invocation);
  void download_command(const bridge::CommandInvocation& invocation, bool and_install);
  void install_command(const bridge::CommandInvocation& invocation);

  std::shared_ptr<UpdaterHost> m_host;
  std::shared_ptr<ResourceTables> m_tables;
  bridge::Spawner m_spawn;
  UpdateCheckOptions m_check_options;
};

}  // namespace quillbox::update
