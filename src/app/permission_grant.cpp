// SPDX-License-Identifier: MIT
#include "app/permission_grant.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace quillbox::app {
namespace {

// Flattens capabilities into the grant: maps from command key to the windows and content that may
// or may not call it, plus scopes. resolve_grant feeds the capabilities one by one to a single
// Resolver, which follows each reference through nested sets down to permissions and records these
// in m_grant. Scope ids and global scopes therefore accumulate across capabilities, while the
// visited set restarts for each. The first unknown reference ends the work, and the partly filled
// grant is discarded.
constexpr std::string_view core_prefix = "core:";

std::string service_name(std::string_view prefix) {
  // "core:window" becomes "window"; "core" itself and "opener" lack the "core:" start and stay as
  // they are.
  if (prefix.starts_with(core_prefix)) prefix.remove_prefix(core_prefix.size());
  return std::string(prefix);
}

// For "core:window" and "set_title" the key is "plugin:window|set_title", with the command's
// underscores kept.
std::string command_key(std::string_view prefix, std::string_view command) {
  std::string key = "plugin:";
  key += service_name(prefix);
  key += '|';
  key += command;
  return key;
}

void append_unique(std::vector<nlohmann::json>& into, const std::vector<nlohmann::json>& from) {
  for (const auto& entry : from) {
    if (std::find(into.begin(), into.end(), entry) == into.end()) into.push_back(entry);
  }
}

class Resolver {
 public:
  explicit Resolver(const PermissionCatalogue& catalogue) : m_catalogue(catalogue) {}

  result<void> add(const Capability& capability) {
    // A permission already applied for an earlier capability must be applied again here, because
    // its grants carry this capability's own windows and context.
    m_visited.clear();
    for (const std::string& reference : capability.permissions) {
      if (auto done = resolve(capability, {}, reference); !done) return done;
    }
    return {};
  }

  // Empties the resolver, so it is called once, after the last add().
  bridge::ResolvedGrant take() { return std::move(m_grant); }

 private:
  // `reference` is relative to `current_prefix` when it has no prefix of its own.
  result<void> resolve(const Capability& capability, std::string_view current_prefix, std::string_view reference) {
    std::string_view prefix = current_prefix;
    std::string_view identifier = reference;
    // The last colon splits, since prefixes may contain one themselves. A top-level reference
    // without a colon is looked up under the empty prefix, which the built-in catalogue lacks.
    if (auto colon = reference.rfind(':'); colon != std::string_view::npos) {
      prefix = reference.substr(0, colon);
      identifier = reference.substr(colon + 1);
    }
    auto manifest = m_catalogue.find(prefix);
    if (manifest == m_catalogue.end()) return fail("unknown permission prefix `" + std::string(prefix) + "`");

    std::string qualified = std::string(prefix) + ":" + std::string(identifier);
    // Sets may reach the same permission twice, or each other; each counts once.
    if (!m_visited.insert(qualified).second) return {};

    const PermissionManifest& m = manifest->second;
    const PermissionSet* set = nullptr;
    // Sets are tried before permissions, so a set hides a permission of the same name. Without a
    // default set, "default" is looked up like any other name.
    if (identifier == "default" && m.default_set) {
      set = &*m.default_set;
    } else if (auto found = m.permission_sets.find(identifier); found != m.permission_sets.end()) {
      set = &found->second;
    }
    if (set) {
      for (const std::string& inner : set->permissions) {
        // Passing this manifest's prefix on lets "allow-listen" inside "core:event" resolve
        // without repeating it.
        if (auto done = resolve(capability, prefix, inner); !done) return done;
      }
      return {};
    }
    auto permission = m.permissions.find(identifier);
    if (permission == m.permissions.end()) return fail("unknown permission `" + qualified + "`");
    apply(capability, prefix, permission->second);
    return {};
  }

  void apply(const Capability& capability, std::string_view prefix, const Permission& permission) {
    const bool has_scope = !permission.scope.allow.empty() || !permission.scope.deny.empty();
    const bool has_commands = !permission.commands_allow.empty() || !permission.commands_deny.empty();
    std::optional<std::uint64_t> scope_id;
    // "allow-default-urls" takes this branch: its four patterns join the global scope of "opener",
    // and no grant is added because it names no command.
    if (has_scope && !has_commands) {
      auto& global = m_grant.global_scopes[service_name(prefix)];
      append_unique(global.allow, permission.scope.allow);
      append_unique(global.deny, permission.scope.deny);
    } else if (has_scope) {
      // Ids start at 1 and each application takes a new one, so the same scoped permission in two
      // capabilities gets two ids.
      scope_id = m_next_scope_id++;
      m_grant.command_scopes.emplace(*scope_id, permission.scope);
    }
    bridge::CommandGrant grant{capability.context, capability.windows, capability.webviews, scope_id};
    for (const std::string& command : permission.commands_allow) add_grant(m_grant.allowed, prefix, command, grant);
    for (const std::string& command : permission.commands_deny) add_grant(m_grant.denied, prefix, command, grant);
  }

  template <class Map>
  static void add_grant(Map& map, std::string_view prefix, std::string_view command,
                        const bridge::CommandGrant& grant) {
    auto& grants = map[command_key(prefix, command)];
    if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
  }

  const PermissionCatalogue& m_catalogue;
  bridge::ResolvedGrant m_grant;
  std::set<std::string, std::less<>> m_visited;
  std::uint64_t m_next_scope_id = 1;
};

}  // namespace

Capability main_window_capability() {
  return Capability{
      .identifier = "default",
      .context = bridge::GrantContext{bridge::GrantContext::Kind::local, {}},
      .windows = {"main"},
      .webviews = {},
      // The page's close handler ends its window itself once it has not prevented the close;
      // the grant's context keeps that to the application's own content and window.
      .permissions = {"core:default", "core:window:allow-destroy", "opener:default", "updater:default"},
  };
}

result<bridge::ResolvedGrant> resolve_grant(const PermissionCatalogue& catalogue,
                                            const std::vector<Capability>& capabilities) {
  Resolver resolver(catalogue);
  for (const Capability& capability : capabilities) {
    if (auto done = resolver.add(capability); !done) return unexpected(std::move(done).error());
  }
  return resolver.take();
}

}  // namespace quillbox::app
