// SPDX-License-Identifier: MIT
// The program's real grant through the real dispatcher: every known command key, from the main
// window and from another window, from the application's own origin and from another origin.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"
#include "dispatch_harness.hpp"

namespace quillbox::bridge {
namespace {

using testing::failure_text;
using testing::Harness;

// Runs the application's own permission grant through the dispatch harness and checks which
// commands get through. The first test collects the command keys that the catalogue's permissions
// allow, then calls each from two web views and two origins; only a granted key from main at the
// application's origin may succeed. The second test pins single keys, including granted ones whose
// service is absent. Both register echo services, so the outcome depends on the access check and
// the service lookup alone. This helper turns a prefix such as core:window into window and leaves
// other prefixes unchanged.
std::string service_of(const std::string& prefix) { return prefix.starts_with("core:") ? prefix.substr(5) : prefix; }

TEST(AclMatrix, EveryKnownCommandForEveryCaller) {
  const auto catalogue = app::build_permission_catalogue();
  auto grant = app::resolve_grant(catalogue, {app::main_window_capability()});
  ASSERT_TRUE(grant) << grant.error().text;
  ASSERT_EQ(grant->allowed.size(), 99U);  // the default sets and destroying its own window

  std::set<std::string> known;
  std::set<std::string> services;
  for (const auto& [prefix, manifest] : catalogue) {
    for (const auto& [id, permission] : manifest.permissions) {
      for (const auto& command : permission.commands_allow) {
        known.insert("plugin:" + service_of(prefix) + "|" + command);
        services.insert(service_of(prefix));
      }
    }
  }
  // A granted key outside the catalogue would never be called by the loop below, so it is reported
  // here.
  for (const auto& [key, entries] : grant->allowed) EXPECT_TRUE(known.contains(key)) << key;
  const std::size_t granted = grant->allowed.size();
  // Guarantees at least one ungranted key, so the refusal branch also runs for main at the
  // application's own origin.
  ASSERT_GT(known.size(), granted);

  // Every service name found is registered, so an allowed call cannot fail for want of a service.
  Harness harness(*grant, {}, false, std::vector<std::string>(services.begin(), services.end()));
  std::size_t allowed_calls = 0;
  for (const std::string& key : known) {
    const bool is_granted = grant->allowed.contains(key);
    for (const std::string webview : {"main", "other"}) {
      for (const std::string origin : {"https://app.example.com", "https://elsewhere.example.net"}) {
        SCOPED_TRACE(key + " from " + webview + " at " + origin);
        const bool expect_allowed = is_granted && webview == "main" && origin == "https://app.example.com";
        const auto reply = harness.call({.command = key, .origin = origin, .webview = webview});
        ASSERT_TRUE(reply);
        if (expect_allowed) {
          ++allowed_calls;
          EXPECT_FALSE(reply->is_failure()) << failure_text(reply);
        } else {
          EXPECT_EQ(failure_text(reply), "Command " + key + " not allowed by ACL");
        }
      }
    }
  }
  // Four calls are made per key but just one can be allowed, so 99 granted keys give 99 successes.
  EXPECT_EQ(allowed_calls, 99U);
}

TEST(AclMatrix, CatalogueEdgeCases) {
  auto grant = app::resolve_grant(app::build_permission_catalogue(), {app::main_window_capability()});
  ASSERT_TRUE(grant);
  // Only the updater and opener services are registered here: the tray passes the grant but is
  // not there.
  Harness harness(*grant, {}, false, {"updater", "opener", "window"});
  // The webview service is not registered either, yet its key gets the access refusal: the access
  // check runs before the service lookup, so the tray keys reach the lookup only because they are
  // granted.
  const std::pair<std::string, std::string> cases[] = {
      {"plugin:window|title", "<ok>"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|create", "Command plugin:window|create not allowed by ACL"},
      {"plugin:webview|create_webview_window", "Command plugin:webview|create_webview_window not allowed by ACL"},
      {"plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:opener|open_url", "<ok>"},
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:tray|set_icon", "plugin tray not found"},
  };
  for (const auto& [command, expected] : cases) {
    SCOPED_TRACE(command);
    const auto reply = harness.call({.command = command});
    ASSERT_TRUE(reply);
    if (expected == "<ok>") {
      EXPECT_FALSE(reply->is_failure()) << failure_text(reply);
    } else {
      EXPECT_EQ(failure_text(reply), expected);
    }
  }
}

}  // namespace
}  // namespace quillbox::bridge
