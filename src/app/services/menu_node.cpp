// SPDX-License-Identifier: MIT
#include "app/services/menu_node.hpp"

#include <array>
#include <utility>

namespace quillbox::app::services {
namespace {

// Names the kinds of menu nodes, searches menu trees and copies them into the form the native
// menus take. One table serves both directions of the name lookup. The tree functions recurse
// through the items of each node and keep no record of visited nodes, so they end only if no menu
// holds itself; menu_contains is the test that callers make before they add a child.
constexpr std::array<std::pair<MenuNode::Kind, std::string_view>, 6> kind_names = {{
    {MenuNode::Kind::menu, "Menu"},
    {MenuNode::Kind::submenu, "Submenu"},
    {MenuNode::Kind::item, "MenuItem"},
    {MenuNode::Kind::check, "Check"},
    {MenuNode::Kind::icon, "Icon"},
    {MenuNode::Kind::predefined, "Predefined"},
}};

}  // namespace

std::string_view menu_kind_name(MenuNode::Kind kind) noexcept {
  for (const auto& [k, name] : kind_names) {
    if (k == kind) return name;
  }
  return "MenuItem";
}

std::optional<MenuNode::Kind> menu_kind_from_name(std::string_view name) noexcept {
  for (const auto& [k, text] : kind_names) {
    if (text == name) return k;
  }
  return std::nullopt;
}

// Compares addresses and not ids, so two different nodes with the same id do not count as one.
bool menu_contains(const MenuNode& node, const MenuNode& candidate) {
  if (&node == &candidate) return true;
  for (const auto& child : node.items) {
    if (menu_contains(*child, candidate)) return true;
  }
  return false;
}

// The node passed in is not tested itself. With duplicate ids the first in menu order wins, and a
// match nested in an earlier child comes before a later sibling.
std::shared_ptr<MenuNode> find_menu_item(const MenuNode& node, std::string_view id) {
  for (const auto& child : node.items) {
    if (child->id == id) return child;
    if (auto found = find_menu_item(*child, id)) return found;
  }
  return nullptr;
}

std::vector<NativeMenuItem> native_items(const MenuNode& node) {
  std::vector<NativeMenuItem> out;
  for (const auto& child : node.items) {
    if (child->kind == MenuNode::Kind::predefined && !predefined_item_shown(child->predefined)) continue;
    NativeMenuItem item;
    item.id = child->id;
    item.text = child->text;
    item.enabled = child->enabled;
    item.checked = child->checked;
    item.accelerator = child->accelerator;
    item.icon = child->icon;
    switch (child->kind) {
      case MenuNode::Kind::menu:
      case MenuNode::Kind::submenu:
        item.kind = NativeMenuItem::Kind::submenu;
        item.children = native_items(*child);
        break;
      case MenuNode::Kind::check: item.kind = NativeMenuItem::Kind::check; break;
      case MenuNode::Kind::predefined:
        if (child->predefined == PredefinedItem::separator) {
          item.kind = NativeMenuItem::Kind::separator;
          break;
        }
        item.kind = NativeMenuItem::Kind::item;
        item.predefined = child->predefined;
        item.about = child->about;
        if (!item.accelerator) {
          if (auto shortcut = predefined_item_shortcut(child->predefined)) {
            item.accelerator = shortcut->accelerator;
            item.accelerator_shown_only = !shortcut->bound;
          }
        }
        break;
      default: item.kind = NativeMenuItem::Kind::item; break;
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace quillbox::app::services
