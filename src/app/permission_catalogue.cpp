// SPDX-License-Identifier: MIT
#include "app/permission_catalogue.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace quillbox::app {
namespace {

using Names = std::initializer_list<std::string_view>;

// Turns compiled-in lists of command names into the catalogue in which resolve_grant looks up
// references. A listed command yields an allow and a deny permission with kebab-case identifiers,
// while the command text inside keeps its underscores: "set_icon" gives "allow-set-icon", which
// still names "set_icon". Each manifest also carries a default set, either spelled out or derived
// from the command list. The default sets are not checked while building, so a reference to an
// unlisted command shows up only as an error when the grant is resolved.
std::string kebab(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  id += command;
  std::replace(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(), '_', '-');
  return id;
}

// Every known command gets exactly one allow and one deny permission.
PermissionManifest manifest(Names commands, Names default_set) {
  PermissionManifest out;
  for (std::string_view command : commands) {
    // The command fills commands_allow here and commands_deny in the twin below. Both scopes stay
    // empty, so neither permission gets a scope id in resolve_grant.
    Permission allow{allow_permission_id(command), {std::string(command)}, {}, {}};
    Permission deny{deny_permission_id(command), {}, {std::string(command)}, {}};
    // The identifier is copied into the key before the permission that owns it is moved, since
    // std::move is only a cast. For a name listed twice the first entry stays, because emplace
    // does not overwrite.
    out.permissions.emplace(allow.identifier, std::move(allow));
    out.permissions.emplace(deny.identifier, std::move(deny));
  }
  // The set exists even when default_set is empty: a "default" reference then resolves to nothing
  // instead of failing as unknown, and manifest_allowing_all can dereference default_set.
  PermissionSet set{"default", {}};
  for (std::string_view ref : default_set) set.permissions.emplace_back(ref);
  out.default_set = std::move(set);
  return out;
}

// A default set that allows every known command, in the listed order.
PermissionManifest manifest_allowing_all(Names commands) {
  PermissionManifest out = manifest(commands, {});
  // The reference comes from the same function as the map key, so the two spellings cannot drift
  // apart: "remove_at" is "allow-remove-at" in both.
  for (std::string_view command : commands) out.default_set->permissions.push_back(allow_permission_id(command));
  return out;
}

const Names menu_commands = {"append",
                             "create_default",
                             "get",
                             "insert",
                             "is_checked",
                             "is_enabled",
                             "items",
                             "new",
                             "popup",
                             "prepend",
                             "remove",
                             "remove_at",
                             "set_accelerator",
                             "set_as_app_menu",
                             "set_as_help_menu_for_nsapp",
                             "set_as_window_menu",
                             "set_as_windows_menu_for_nsapp",
                             "set_checked",
                             "set_enabled",
                             "set_icon",
                             "set_text",
                             "text"};

const Names tray_commands = {"get_by_id",
                             "new",
                             "remove_by_id",
                             "set_icon",
                             "set_icon_as_template",
                             "set_icon_with_as_template",
                             "set_menu",
                             "set_show_menu_on_left_click",
                             "set_temp_dir_path",
                             "set_title",
                             "set_tooltip",
                             "set_visible"};

const Names window_commands = {"activity_name",
                               "available_monitors",
                               "center",
                               "close",
                               "create",
                               "current_monitor",
                               "cursor_position",
                               "destroy",
                               "get_all_windows",
                               "hide",
                               "inner_position",
                               "inner_size",
                               "internal_toggle_maximize",
                               "is_always_on_top",
                               "is_closable",
                               "is_decorated",
                               "is_enabled",
                               "is_focused",
                               "is_fullscreen",
                               "is_maximizable",
                               "is_maximized",
                               "is_minimizable",
                               "is_minimized",
                               "is_resizable",
                               "is_visible",
                               "maximize",
                               "minimize",
                               "monitor_from_point",
                               "outer_position",
                               "outer_size",
                               "primary_monitor",
                               "request_user_attention",
                               "scale_factor",
                               "scene_identifier",
                               "set_always_on_bottom",
                               "set_always_on_top",
                               "set_background_color",
                               "set_badge_count",
                               "set_badge_label",
                               "set_closable",
                               "set_content_protected",
                               "set_cursor_grab",
                               "set_cursor_icon",
                               "set_cursor_position",
                               "set_cursor_visible",
                               "set_decorations",
                               "set_effects",
                               "set_enabled",
                               "set_focus",
                               "set_focusable",
                               "set_fullscreen",
                               "set_icon",
                               "set_ignore_cursor_events",
                               "set_max_size",
                               "set_maximizable",
                               "set_min_size",
                               "set_minimizable",
                               "set_overlay_icon",
                               "set_position",
                               "set_progress_bar",
                               "set_resizable",
                               "set_shadow",
                               "set_simple_fullscreen",
                               "set_size",
                               "set_size_constraints",
                               "set_skip_taskbar",
                               "set_theme",
                               "set_title",
                               "set_title_bar_style",
                               "set_visible_on_all_workspaces",
                               "show",
                               "start_dragging",
                               "start_resize_dragging",
                               "theme",
                               "title",
                               "toggle_maximize",
                               "unmaximize",
                               "unminimize"};

const Names window_defaults = {"allow-get-all-windows",    "allow-scale-factor",
                               "allow-inner-position",     "allow-outer-position",
                               "allow-inner-size",         "allow-outer-size",
                               "allow-is-fullscreen",      "allow-is-minimized",
                               "allow-is-maximized",       "allow-is-focused",
                               "allow-is-decorated",       "allow-is-resizable",
                               "allow-is-maximizable",     "allow-is-minimizable",
                               "allow-is-closable",        "allow-is-visible",
                               "allow-is-enabled",         "allow-title",
                               "allow-current-monitor",    "allow-primary-monitor",
                               "allow-monitor-from-point", "allow-available-monitors",
                               "allow-cursor-position",    "allow-theme",
                               "allow-is-always-on-top",   "allow-activity-name",
                               "allow-scene-identifier",   "allow-internal-toggle-maximize"};

const Names webview_commands = {"clear_all_browsing_data",
                                "create_webview",
                                "create_webview_window",
                                "get_all_webviews",
                                "internal_toggle_devtools",
                                "print",
                                "reparent",
                                "set_webview_auto_resize",
                                "set_webview_background_color",
                                "set_webview_focus",
                                "set_webview_position",
                                "set_webview_size",
                                "set_webview_zoom",
                                "webview_close",
                                "webview_hide",
                                "webview_position",
                                "webview_show",
                                "webview_size"};

PermissionManifest app_manifest() {
  const std::string shell_version_allow = allow_permission_id(shell_version_command);
  PermissionManifest out =
      manifest({"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
                "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
                "set_dock_visibility", "supports_multiple_windows", "version", shell_version_command},
               {"allow-version", "allow-name", shell_version_allow, "allow-identifier", "allow-bundle-type",
                "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"});
  return out;
}

PermissionManifest opener_manifest() {
  // "allow-default-urls" matches no command, so manifest does not create it; it is added below,
  // and without that the default set would not resolve. "open_path" is known but left out of the
  // default set.
  PermissionManifest out = manifest({"open_path", "open_url", "reveal_item_in_dir"},
                                    {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
  // With a scope but no commands, this permission feeds the opener's global scope instead of being
  // tied to one command.
  Permission urls{"allow-default-urls", {}, {}, {}};
  // Only addresses that a browser or a mail/phone program handles; file: and custom schemes
  // stay closed to the page.
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    // The nested braces build an object, such as {"url":"tel:*"}, not an array.
    urls.scope.allow.push_back(nlohmann::json{{"url", pattern}});
  }
  out.permissions.emplace(urls.identifier, std::move(urls));
  return out;
}

}  // namespace

std::string allow_permission_id(std::string_view command) { return kebab("allow-", command); }
std::string deny_permission_id(std::string_view command) { return kebab("deny-", command); }

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;
  catalogue.emplace("core", manifest({}, {"core:path:default", "core:event:default", "core:window:default",
                                          "core:webview:default", "core:app:default", "core:image:default",
                                          "core:resources:default", "core:menu:default", "core:tray:default"}));
  catalogue.emplace("core:app", app_manifest());
  catalogue.emplace("core:event", manifest({"emit", "emit_to", "listen", "unlisten"},
                                           {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  catalogue.emplace("core:image",
                    manifest({"from_bytes", "from_path", "new", "rgba", "size"},
                             {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}));
  catalogue.emplace("core:menu", manifest_allowing_all(menu_commands));
  catalogue.emplace("core:path", manifest({"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                                           "resolve", "resolve_directory"},
                                          {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                                           "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
  catalogue.emplace("core:resources", manifest({"close"}, {"allow-close"}));
  catalogue.emplace("core:tray", manifest_allowing_all(tray_commands));
  catalogue.emplace("core:webview",
                    manifest(webview_commands, {"allow-get-all-webviews", "allow-webview-position",
                                                "allow-webview-size", "allow-internal-toggle-devtools"}));
  catalogue.emplace("core:window", manifest(window_commands, window_defaults));
  catalogue.emplace("opener", opener_manifest());
  catalogue.emplace("updater",
                    manifest({"check", "download", "download_and_install", "install"},
                             {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
  return catalogue;
}

}  // namespace quillbox::app
