// SPDX-License-Identifier: MIT
#pragma once
// A menu or menu item that the page created; kept in the web view's resource table. Used on
// the UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command/command_invocation.hpp"
#include "app/services/image.hpp"
#include "app/services/native_menus.hpp"
#include "app/services/predefined_item.hpp"

namespace quillbox::app::services {

struct MenuNode {
  enum class Kind { menu, submenu, item, check, icon, predefined };
  Kind kind = Kind::item;
  std::uint32_t rid = 0;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::shared_ptr<Image> icon;
  PredefinedItem predefined = PredefinedItem::separator;  // predefined items only
  AboutInfo about;                                        // the About item only
  bridge::Channel handler;                                // receives the id when the item is chosen; may be empty
  std::vector<std::shared_ptr<MenuNode>> items;           // menus and submenus

  bool is_container() const noexcept { return kind == Kind::menu || kind == Kind::submenu; }
};

// "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
std::string_view menu_kind_name(MenuNode::Kind kind) noexcept;
std::optional<MenuNode::Kind> menu_kind_from_name(std::string_view name) noexcept;

// True when `node` is `candidate` or holds it at any depth.
bool menu_contains(const MenuNode& node, const MenuNode& candidate);

// The item with `id` among the descendants of `node`, depth first.
std::shared_ptr<MenuNode> find_menu_item(const MenuNode& node, std::string_view id);

// The native snapshot of a container's items. Predefined items that exist only on macOS are
// left out; the others get their usual shortcut unless the page gave one.
std::vector<NativeMenuItem> native_items(const MenuNode& node);

}  // namespace quillbox::app::services
