// SPDX-License-Identifier: MIT
#include "app/permission_grant.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/permission_catalogue.hpp"

namespace quillbox::app {
namespace {

// Resolves capabilities against the permission catalogue and checks the commands and scopes that
// come out. The fixture's tests read one catalogue and one grant for the main window, built once
// for the suite, while the GrantResolution tests build their own catalogue because they need other
// references or extra permissions. A reference passes from a capability through the catalogue and
// ends as a command key in the allowed or denied map, or as a scope. The list below must stay in
// the order in which the allowed map iterates, because the two are compared element by element.
const std::vector<std::string> expected_allowed = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|quillbox_version",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|destroy",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

// The catalogue and the grant are static, so the tests share them and must not change them; a test
// that needs another catalogue builds its own.
class ResolvedGrantTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Stored before the grant is resolved, so that TearDownTestSuite can free it even if the
    // assertion below leaves this function early.
    s_catalogue = new PermissionCatalogue(build_permission_catalogue());
    auto grant = resolve_grant(*s_catalogue, {main_window_capability()});
    // Guards the value() call below. On failure the function returns here and s_grant stays null.
    ASSERT_TRUE(grant.has_value()) << grant.error().text;
    s_grant = new bridge::ResolvedGrant(std::move(grant).value());
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also works after a failed set-up.
    delete s_grant;
    delete s_catalogue;
  }
  static PermissionCatalogue* s_catalogue;
  static bridge::ResolvedGrant* s_grant;
};
PermissionCatalogue* ResolvedGrantTest::s_catalogue = nullptr;
bridge::ResolvedGrant* ResolvedGrantTest::s_grant = nullptr;

// The 99 keys add up from the default sets. For most plugins each default entry gives one command,
// such as 22 for the menu. The window's 28 entries plus destroy give 29, and the opener's 3
// entries give only 2, because one of them carries URL patterns and no command.
TEST_F(ResolvedGrantTest, AllowedKeysAreExactlyTheDefaultSetsAndDestroy) {
  ASSERT_EQ(expected_allowed.size(), 99u);
  std::vector<std::string> keys;
  for (const auto& [key, grants] : s_grant->allowed) keys.push_back(key);
  EXPECT_EQ(keys, expected_allowed);
  ASSERT_FALSE(s_grant->allowed.empty());
  EXPECT_EQ(s_grant->allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(s_grant->allowed.rbegin()->first, "plugin:window|title");
}

TEST_F(ResolvedGrantTest, EveryGrantIsOneLocalGrantForMain) {
  // The empty optional at the end means that no command scope is attached to the grant, in line
  // with the empty command_scopes map checked in the next test.
  const bridge::CommandGrant expected{
      bridge::GrantContext{bridge::GrantContext::Kind::local, ""}, {"main"}, {}, std::nullopt};
  for (const auto& [key, grants] : s_grant->allowed) {
    SCOPED_TRACE(key);
    // Has to be an assertion, since front() on an empty vector is undefined.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants.front(), expected);
  }
}

// The opener's URL patterns belong to a permission that names no command, so they are stored under
// the plugin's name as a global scope and not under a scope id.
TEST_F(ResolvedGrantTest, NoDenialsAndOnlyTheOpenerGlobalScope) {
  EXPECT_TRUE(s_grant->denied.empty());
  EXPECT_TRUE(s_grant->command_scopes.empty());
  ASSERT_EQ(s_grant->global_scopes.size(), 1u);
  const auto opener = s_grant->global_scopes.find("opener");
  ASSERT_NE(opener, s_grant->global_scopes.end());
  // Each inner pair of strings becomes a JSON object with the one key "url". The order counts,
  // since whole vectors are compared.
  const std::vector<nlohmann::json> allow = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener->second.allow, allow);
  EXPECT_TRUE(opener->second.deny.empty());
}

// A command that was not granted is absent from both maps. That differs from an explicit denial,
// which would put its key in the denied map.
TEST_F(ResolvedGrantTest, KnownButUngrantedCommandsResolveToNothing) {
  for (const char* key : {"plugin:window|set_title", "plugin:window|create", "plugin:webview|create_webview_window",
                          "plugin:opener|open_path", "plugin:app|app_hide", "plugin:window|close", "greet"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(s_grant->allowed.find(std::string_view(key)), s_grant->allowed.end());
    EXPECT_EQ(s_grant->denied.find(std::string_view(key)), s_grant->denied.end());
  }
}

TEST_F(ResolvedGrantTest, TrayCommandsAreGranted) {
  for (const char* key : {"plugin:tray|new", "plugin:tray|set_icon", "plugin:tray|set_tooltip"}) {
    SCOPED_TRACE(key);
    EXPECT_NE(s_grant->allowed.find(std::string_view(key)), s_grant->allowed.end());
  }
}

// The expected figures for one manifest of the catalogue.
struct ManifestCount {
  const char* prefix;
  // Counted twice in the test: once for the allow permissions and once for the deny permissions.
  std::size_t commands;
  // Counts references in the default set, not commands: "core" has no commands of its own but nine
  // entries, as many as the table has "core:" manifests.
  std::size_t default_entries;
};

TEST_F(ResolvedGrantTest, CatalogueHasTwelveManifestsWithAllowAndDenyPerCommand) {
  const ManifestCount table[] = {
      {"core", 0, 9},          {"core:app", 15, 8},     {"core:event", 4, 4},     {"core:image", 5, 5},
      {"core:menu", 22, 22},   {"core:path", 8, 8},     {"core:resources", 1, 1}, {"core:tray", 12, 12},
      {"core:webview", 18, 4}, {"core:window", 78, 28}, {"opener", 3, 3},         {"updater", 4, 4},
  };
  // Together with the lookup of each row this makes the match exact: a manifest added to the
  // catalogue without a row here fails the test.
  ASSERT_EQ(s_catalogue->size(), std::size(table));
  for (const ManifestCount& row : table) {
    SCOPED_TRACE(row.prefix);
    const auto manifest = s_catalogue->find(std::string_view(row.prefix));
    ASSERT_NE(manifest, s_catalogue->end());
    const PermissionManifest& m = manifest->second;
    std::size_t allows = 0, denies = 0, others = 0;
    for (const auto& [id, permission] : m.permissions) {
      EXPECT_EQ(id, permission.identifier);
      // A permission counts as an allow only if it names exactly one allowed command and no denied
      // one. A prefix without such a command falls through to others.
      if (id.starts_with("allow-") && permission.commands_allow.size() == 1 && permission.commands_deny.empty()) {
        EXPECT_EQ(id, allow_permission_id(permission.commands_allow.front()));
        ++allows;
      } else if (id.starts_with("deny-") && permission.commands_deny.size() == 1 && permission.commands_allow.empty()) {
        EXPECT_EQ(id, deny_permission_id(permission.commands_deny.front()));
        ++denies;
      } else {
        ++others;
      }
    }
    EXPECT_EQ(allows, row.commands);
    EXPECT_EQ(denies, row.commands);
    // The opener's extra one is allow-default-urls, which starts with "allow-" but lists no
    // command.
    EXPECT_EQ(others, std::string_view(row.prefix) == "opener" ? 1u : 0u);
    // The set is optional and is dereferenced below, so its absence must end the test here.
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->permissions.size(), row.default_entries);
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.global_scope_schema.has_value());
  }
}

// Underscores in a command name become hyphens in the permission id, while the command stored
// inside the permission keeps its underscores.
TEST_F(ResolvedGrantTest, PermissionIdentifiersAreKebabCase) {
  EXPECT_EQ(allow_permission_id("reveal_item_in_dir"), "allow-reveal-item-in-dir");
  EXPECT_EQ(deny_permission_id("set_as_windows_menu_for_nsapp"), "deny-set-as-windows-menu-for-nsapp");
  const auto& app = s_catalogue->at("core:app");
  ASSERT_TRUE(app.permissions.contains("allow-quillbox-version"));
  EXPECT_EQ(app.permissions.at("allow-quillbox-version").commands_allow, std::vector<std::string>{"quillbox_version"});
  const auto& opener = s_catalogue->at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(opener.commands_allow.empty());
  EXPECT_EQ(opener.scope.allow.size(), 4u);
}

// The two rows fail at different stages. In the first, the manifest "core:window" exists but holds
// no such permission, so the message quotes the whole reference. In the second, the manifest
// itself is not found, so only the prefix is quoted.
TEST(GrantResolution, UnknownReferencesFail) {
  const PermissionCatalogue catalogue = build_permission_catalogue();
  struct Row {
    const char* reference;
    const char* text;
  } const table[] = {
      {"core:window:allow-fly", "unknown permission `core:window:allow-fly`"},
      {"nowhere:default", "unknown permission prefix `nowhere`"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.reference);
    Capability capability = main_window_capability();
    // Replaces the default references, so the bad one is the only possible cause of the failure.
    capability.permissions = {row.reference};
    auto grant = resolve_grant(catalogue, {capability});
    ASSERT_FALSE(grant.has_value());
    EXPECT_EQ(grant.error().text, row.text);
  }
}

// Covers what the main window's grant does not contain: a denied command, a remote context and a
// scope tied to a single command.
TEST(GrantResolution, DenyPermissionAndCommandScopeAreCarried) {
  PermissionCatalogue catalogue = build_permission_catalogue();
  Permission scoped{"allow-open-url-scoped", {"open_url"}, {}, {}};
  scoped.scope.allow.push_back({{"url", "https://example.test/*"}});
  // The key must equal the permission's identifier, as elsewhere in the catalogue. The permission
  // is copied, so its scope can still be compared at the end.
  catalogue.at("opener").permissions.emplace(scoped.identifier, scoped);
  Capability capability = main_window_capability();
  capability.context = {bridge::GrantContext::Kind::remote, "https://example.test/*"};
  capability.permissions = {"core:window:deny-close", "opener:allow-open-url-scoped"};
  auto grant = resolve_grant(catalogue, {capability});
  ASSERT_TRUE(grant.has_value()) << grant.error().text;
  ASSERT_EQ(grant->denied.size(), 1u);
  EXPECT_EQ(grant->denied.begin()->first, "plugin:window|close");
  ASSERT_EQ(grant->allowed.size(), 1u);
  const bridge::CommandGrant& open = grant->allowed.at("plugin:opener|open_url").front();
  EXPECT_EQ(open.context.kind, bridge::GrantContext::Kind::remote);
  ASSERT_TRUE(open.scope_id.has_value());
  // The grant carries only an id; the patterns themselves are in command_scopes under that id.
  EXPECT_EQ(grant->command_scopes.at(*open.scope_id), scoped.scope);
  // The new scope came with a command, so unlike the default URL patterns it does not become
  // global.
  EXPECT_TRUE(grant->global_scopes.empty());
}

}  // namespace
}  // namespace quillbox::app
