// SPDX-License-Identifier: MIT
#pragma once
// The "menu" service: menus and menu items as resources of the calling web view, a native
// context menu over a window, and a window's menu bar.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/resource_table.hpp"
#include "bridge/service.hpp"
#include "app/services/command_reply.hpp"
#include "app/services/menu_node.hpp"
#include "app/services/scoped_file.hpp"
#include "app/services/native_menus.hpp"
#include "app/services/predefined_item.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view menu_service_name = "menu";

struct MenuServiceOptions {
  std::shared_ptr<bridge::ResourceTables> tables;
  // Null: popup and set_as_window_menu fail with "menus are not available".
  std::shared_ptr<NativeMenus> native;
  UiPoster post_to_ui;
  // Told on the UI thread which item the user chose, in which window (the page event).
  // Not told of predefined items: the native side carries those out itself.
  std::function<void(const std::string& window_label, const std::string& item_id)> on_menu_event;
  // What the About item shows when the page leaves details out (the application's name and
  // version).
  AboutInfo about;
  // Where an icon given as a file path may be read from (scoped_file.hpp); none by default.
  ReadScope files = {};
};

class MenuService final : public bridge::Service, public std::enable_shared_from_this<MenuService> {
 public:
  // Create with std::make_shared.
  explicit MenuService(MenuServiceOptions options);
  std::string_view name() const override { return menu_service_name; }
  // Posts the command to the UI thread and answers from there. Items are answered as
  // [rid, id, kind] and new menus as [rid, id]; the macOS-only commands answer null.
  // Predefined items ({"item": "Copy"}, {"item": {"About": {...}}}) act natively, as
  // predefined_item.hpp lists; an unknown name fails with "unknown predefined menu item
  // `<name>`". Icons are an image resource id, encoded bytes, a path, or
  // {"rgba", "width", "height"}.
  // Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

 private:
  JsonResult run(const bridge::CommandInvocation& invocation);
  result<std::shared_ptr<MenuNode>> create(const bridge::CommandInvocation& invocation, bridge::ResourceTable& table,
                                           MenuNode::Kind kind, const nlohmann::json& options, bridge::Channel handler);
  result<std::shared_ptr<MenuNode>> item_argument(const bridge::CommandInvocation& invocation,
                                                  bridge::ResourceTable& table, const nlohmann::json& value);
  void activated(const std::string& window_label, const std::shared_ptr<MenuNode>& root, const std::string& id);
  void refresh_window_menus();

  MenuServiceOptions m;
  std::uint64_t m_next_id = 1;  // UI thread only
  // The menu shown as each window's menu bar, by window label. UI thread only.
  std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> m_window_menus;
};

}  // namespace quillbox::app::services
