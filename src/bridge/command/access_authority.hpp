// SPDX-License-Identifier: MIT
#pragma once
// The access check: which granted entries let a command run for a caller, and the scopes those
// entries carry, converted once per type and cached for the life of the process.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "bridge/json_read.hpp"
#include "bridge/command/request_origin.hpp"
#include "bridge/command/resolved_grant.hpp"

namespace quillbox::bridge {

// The global scope key of the program's own commands.
inline constexpr std::string_view app_acl_key = "__app-acl__";

template <class T>
struct ScopeLists {
  std::vector<T> allow;
  std::vector<T> deny;
};

// Matching allowed grants for a caller; nothing when a denial applies or no grant fits.
// Thread: any (pure; parses remote URL patterns on each call).
std::optional<std::vector<CommandGrant>> find_grants(const ResolvedGrant& grant, std::string_view key,
                                                     std::string_view window_label, std::string_view webview_label,
                                                     const RequestOrigin& origin);

// Thread: any; one mutex guards the lookups and the caches.
class AccessAuthority {
 public:
  AccessAuthority(std::shared_ptr<const ResolvedGrant> grant, bool has_app_manifest);

  struct Resolution {
    std::optional<std::vector<CommandGrant>> grants;
    bool has_app_manifest = false;
  };
  Resolution resolve(std::string_view key, std::string_view window_label, std::string_view webview_label,
                     const RequestOrigin& origin) const;

  // The converted scope of one scope id. Every id a grant names exists in the table.
  template <class T>
  result<std::shared_ptr<const ScopeLists<T>>> command_scope(std::uint64_t id) const {
    std::lock_guard lock(m_mutex);
    const auto key = std::make_pair(id, std::type_index(typeid(T)));
    if (const auto it = m_command_cache.find(key); it != m_command_cache.end()) {
      return std::any_cast<std::shared_ptr<const ScopeLists<T>>>(it->second);
    }
    const auto raw = m_grant->command_scopes.find(id);
    auto converted = convert<T>(raw == m_grant->command_scopes.end() ? ScopeSet{} : raw->second);
    if (!converted) return unexpected(converted.error());
    m_command_cache.emplace(key, *converted);
    return *converted;
  }

  // The converted global scope of a service ("__app-acl__" for own commands); empty lists when
  // the service has none.
  template <class T>
  result<std::shared_ptr<const ScopeLists<T>>> global_scope(std::string_view service) const {
    std::lock_guard lock(m_mutex);
    auto key = std::make_pair(std::string(service), std::type_index(typeid(T)));
    if (const auto it = m_global_cache.find(key); it != m_global_cache.end()) {
      return std::any_cast<std::shared_ptr<const ScopeLists<T>>>(it->second);
    }
    const auto raw = m_grant->global_scopes.find(service);
    auto converted = convert<T>(raw == m_grant->global_scopes.end() ? ScopeSet{} : raw->second);
    if (!converted) return unexpected(converted.error());
    m_global_cache.emplace(std::move(key), *converted);
    return *converted;
  }

 private:
  template <class T>
  static result<std::shared_ptr<const ScopeLists<T>>> convert(const ScopeSet& raw) {
    auto lists = std::make_shared<ScopeLists<T>>();
    for (const auto& [from, to] : {std::pair{&raw.allow, &lists->allow}, std::pair{&raw.deny, &lists->deny}}) {
      for (const auto& value : *from) {
        auto item = read_json<T>(value);
        if (!item) return fail("error deserializing scope: " + item.error().text);
        to->push_back(std::move(*item));
      }
    }
    return std::shared_ptr<const ScopeLists<T>>(std::move(lists));
  }

  std::shared_ptr<const ResolvedGrant> m_grant;
  bool m_has_app_manifest;
  mutable std::mutex m_mutex;
  mutable std::map<std::pair<std::uint64_t, std::type_index>, std::any> m_command_cache;
  mutable std::map<std::pair<std::string, std::type_index>, std::any> m_global_cache;
};

}  // namespace quillbox::bridge
