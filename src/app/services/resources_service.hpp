// SPDX-License-Identifier: MIT
#pragma once
// The "resources" service: the page frees an object that the host keeps for it by its id.

#include <memory>
#include <string_view>

#include "bridge/resource_table.hpp"
#include "bridge/service.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view resources_service_name = "resources";

class ResourcesService final : public bridge::Service {
 public:
  // `tables` holds one resource table per web view, shared with the services that fill them.
  explicit ResourcesService(std::shared_ptr<bridge::ResourceTables> tables);
  std::string_view name() const override { return resources_service_name; }
  // close {rid}: frees the id in the calling web view's table, whatever kind of object it
  // names; an unknown id fails with "The resource id <rid> is invalid.". Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  std::shared_ptr<bridge::ResourceTables> m_tables;
};

}  // namespace quillbox::app::services
