// SPDX-License-Identifier: MIT
#include "app/granted_command_arguments.hpp"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "app/permission_catalogue.hpp"

namespace quillbox::app {
namespace {

using Arguments = std::vector<std::string_view>;

std::map<std::string, Arguments, std::less<>> build_table() {
  std::map<std::string, Arguments, std::less<>> table;
  auto add = [&](std::string_view service, std::initializer_list<std::string_view> commands, Arguments arguments) {
    for (std::string_view command : commands) {
      table.emplace("plugin:" + std::string(service) + "|" + std::string(command), arguments);
    }
  };
  add("app", {"bundle_type", "identifier", "name", shell_version_command, "supports_multiple_windows", "version"}, {});
  add("app", {"register_listener"}, {"event", "handler"});
  add("app", {"remove_listener"}, {"event", "channelId"});

  add("event", {"emit"}, {"event", "payload"});
  add("event", {"emit_to"}, {"target", "event", "payload"});
  add("event", {"listen"}, {"event", "target", "handler"});
  add("event", {"unlisten"}, {"event", "eventId"});

  add("image", {"new"}, {"rgba", "width", "height"});
  add("image", {"from_bytes"}, {"bytes"});
  add("image", {"from_path"}, {"path"});
  add("image", {"rgba", "size"}, {"rid"});

  add("menu", {"new"}, {"kind", "options", "handler"});
  add("menu", {"create_default", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}, {});
  add("menu", {"append", "prepend"}, {"rid", "items"});
  add("menu", {"insert"}, {"rid", "items", "position"});
  add("menu", {"remove"}, {"rid", "item"});
  add("menu", {"remove_at"}, {"rid", "position"});
  add("menu", {"items", "text", "is_enabled", "is_checked"}, {"rid"});
  add("menu", {"get"}, {"rid", "id"});
  add("menu", {"set_text"}, {"rid", "text"});
  add("menu", {"set_enabled"}, {"rid", "enabled"});
  add("menu", {"set_checked"}, {"rid", "checked"});
  add("menu", {"set_accelerator"}, {"rid", "accelerator"});
  add("menu", {"set_icon"}, {"rid", "icon"});
  add("menu", {"popup"}, {"rid", "window", "at"});
  add("menu", {"set_as_window_menu"}, {"rid", "window"});

  add("opener", {"open_url"}, {"url", "with"});
  add("opener", {"reveal_item_in_dir"}, {"paths"});

  add("path", {"basename"}, {"path", "ext"});
  add("path", {"dirname", "extname", "is_absolute", "normalize"}, {"path"});
  add("path", {"join", "resolve"}, {"paths"});
  add("path", {"resolve_directory"}, {"directory", "path"});

  add("resources", {"close"}, {"rid"});

  // Granted by the default sets, but this program registers no tray service: nothing reads them.
  add("tray",
      {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
       "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
      {});

  add("updater", {"check"}, {"headers", "timeout", "proxy", "target", "allowDowngrades"});
  add("updater", {"download", "download_and_install"}, {"rid", "onEvent", "headers", "timeout"});
  add("updater", {"install"}, {"updateRid", "bytesRid"});

  add("webview", {"get_all_webviews", "internal_toggle_devtools"}, {});
  add("webview", {"webview_position", "webview_size"}, {"label"});

  add("window",
      {"get_all_windows", "available_monitors", "primary_monitor", "cursor_position", "activity_name",
       "scene_identifier"},
      {});
  add("window", {"monitor_from_point"}, {"x", "y"});
  add("window", {"title",          "scale_factor",    "inner_position",
                 "outer_position", "inner_size",      "outer_size",
                 "is_fullscreen",  "is_minimized",    "is_maximized",
                 "is_focused",     "is_decorated",    "is_resizable",
                 "is_maximizable", "is_minimizable",  "is_closable",
                 "is_visible",     "is_enabled",      "is_always_on_top",
                 "theme",          "current_monitor", "internal_toggle_maximize",
                 "destroy"},
      {"label"});
  return table;
}

}  // namespace

const std::map<std::string, std::vector<std::string_view>, std::less<>>& granted_command_arguments() {
  static const auto table = build_table();
  return table;
}

result<std::string> client_grant_text(const bridge::ResolvedGrant& grant) {
  const auto& table = granted_command_arguments();
  for (const auto& [key, grants] : grant.allowed) {
    if (!table.contains(key)) return fail("granted command " + key + " has no argument list");
  }
  for (const auto& [key, arguments] : table) {
    if (!grant.allowed.contains(key)) return fail("argument list for " + key + ", which the grant does not allow");
  }
  std::string text =
      "// SPDX-License-Identifier: MIT\n"
      "// Generated from the host's compiled-in grant by quillbox_client_grant; do not edit.\n"
      "/** Every command that the application page may call, with the payload members its handler reads. */\n"
      "export const grantedCommands = {\n";
  for (const auto& [key, arguments] : table) {
    nlohmann::json names = nlohmann::json::array();
    for (std::string_view name : arguments) names.push_back(name);
    text += "  " + nlohmann::json(key).dump() + ": " + names.dump() + ",\n";
  }
  text +=
      "} as const;\n"
      "\n"
      "/** A command key that the host's grant allows for the application page. */\n"
      "export type GrantedCommand = keyof typeof grantedCommands;\n"
      "\n"
      "/** The payload member names that the host reads for command `C`. */\n"
      "export type ArgumentName<C extends GrantedCommand> = (typeof grantedCommands)[C][number];\n";
  return text;
}

}  // namespace quillbox::app
