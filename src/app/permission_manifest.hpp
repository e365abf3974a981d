// SPDX-License-Identifier: MIT
#pragma once
// The permission catalogue: per service, the permissions that allow or deny its commands and
// the sets that group them. The grant is resolved from it at start-up.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/command/resolved_grant.hpp"

namespace quillbox::app {

struct Permission {
  std::string identifier;  // kebab-case, "allow-open-url"
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  bridge::ScopeSet scope;
  friend bool operator==(const Permission&, const Permission&) = default;
};

// A reference is an identifier of the same manifest ("allow-version") or another manifest's
// prefix + ":" + identifier ("core:path:default").
struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;  // identifier "default"
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Manifests keyed by permission prefix ("core", "core:app", ..., "opener", "updater").
using PermissionCatalogue = std::map<std::string, PermissionManifest, std::less<>>;

}  // namespace quillbox::app
