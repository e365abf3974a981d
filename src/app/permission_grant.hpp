// SPDX-License-Identifier: MIT
#pragma once
// Resolving capabilities against the permission catalogue into the grant the bridge checks.

#include <string>
#include <vector>

#include "app/permission_manifest.hpp"
#include "base/result.hpp"
#include "bridge/command/resolved_grant.hpp"

namespace quillbox::app {

// Which windows, for which content, receive which permissions. Only an input of the
// resolution; the grant does not keep it.
struct Capability {
  std::string identifier;
  bridge::GrantContext context;
  std::vector<std::string> windows;      // glob patterns for window labels
  std::vector<std::string> webviews;     // glob patterns for web view labels
  std::vector<std::string> permissions;  // "prefix:identifier" references
};

// The one capability of this program: window "main", local content, the default sets of
// the built-in services, the opener and the updater, and destroying the window itself (what
// the page's close handler does once it has not prevented the close).
Capability main_window_capability();

// Resolves every permission reference (sets recursively) to command keys
// ("plugin:<service>|<command>", service = prefix without "core:") and scopes. A permission
// without commands contributes its scope to the service's global scope; one with commands
// and a scope gets a command scope id. Fails with "unknown permission `<reference>`" or
// "unknown permission prefix `<prefix>`" for a reference the catalogue lacks.
// Thread: any.
result<bridge::ResolvedGrant> resolve_grant(const PermissionCatalogue& catalogue,
                                            const std::vector<Capability>& capabilities);

}  // namespace quillbox::app
