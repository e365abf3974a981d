// SPDX-License-Identifier: MIT
#include "app/services/resources_service.hpp"

#include <utility>

#include "app/services/command_reply.hpp"

namespace quillbox::app::services {

// Serves the single command "close", looking the id up only in the table of the web view that sent
// it. Once the command is recognised, handle settles it exactly once and returns true, even when
// it rejects.
ResourcesService::ResourcesService(std::shared_ptr<bridge::ResourceTables> tables) : m_tables(std::move(tables)) {}

bool ResourcesService::handle(bridge::CommandInvocation& invocation) {
  if (invocation.command() != "close") return false;
  auto rid = bridge::argument<std::uint32_t>(invocation, "rid");
  if (!rid) {
    invocation.reject(rid.error().text);
    return true;
  }
  if (!m_tables->table(invocation.webview().label())->close(*rid)) {
    invocation.reject(bridge::ResourceTable::invalid_id_text(*rid));
    return true;
  }
  invocation.resolve(nullptr);
  return true;
}

}  // namespace quillbox::app::services
