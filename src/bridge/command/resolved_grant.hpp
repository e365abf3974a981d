// SPDX-License-Identifier: MIT
#pragma once
// The compiled-in permission grant that the access check consults. Built once at start-up
// and read-only afterwards, so it is shared without locks.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillbox::bridge {

// Allow and deny entries of one scope; their meaning belongs to the service that reads them.
struct ScopeSet {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  friend bool operator==(const ScopeSet&, const ScopeSet&) = default;
};

// Where a grant applies: local content, or remote pages whose URL matches a URL Pattern.
struct GrantContext {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::string url_pattern;  // remote only: a URL Pattern constructor string
  friend bool operator==(const GrantContext&, const GrantContext&) = default;
};

struct CommandGrant {
  GrantContext context;
  std::vector<std::string> windows;   // glob patterns for the calling window's label
  std::vector<std::string> webviews;  // glob patterns for the calling web view's label
  std::optional<std::uint64_t> scope_id;
  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

struct ResolvedGrant {
  // Keyed by command key ("plugin:window|title", or a bare own command); ordered by bytes.
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  std::map<std::uint64_t, ScopeSet> command_scopes;
  std::map<std::string, ScopeSet, std::less<>> global_scopes;  // by service name
};

}  // namespace quillbox::bridge
