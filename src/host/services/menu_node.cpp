// SPDX-License-Identifier: MIT
#include "host/services/menu_node.hpp"

#include <array>
#include <utility>

namespace quillbox::host::services {
namespace {

// Translates menu kinds and predefined item names to text, searches MenuNode trees, and converts
// them to the NativeMenuItem lists that the platform menus are built from. The searches and the
// conversion recurse through child nodes, so they rely on the tree having no cycles.
constexpr std::array<std::pair<MenuNode::Kind, std::string_view>, 6> kind_names = {{
    {MenuNode::Kind::menu, "Menu"},
    {MenuNode::Kind::submenu, "Submenu"},
    {MenuNode::Kind::item, "MenuItem"},
    {MenuNode::Kind::check, "Check"},
    {MenuNode::Kind::icon, "Icon"},
    {MenuNode::Kind::predefined, "Predefined"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> predefined_texts = {{
    {"Separator", ""},        {"Copy", "Copy"},
    {"Cut", "Cut"},           {"Paste", "Paste"},
    {"SelectAll", "Select All"}, {"Undo", "Undo"},
    {"Redo", "Redo"},         {"Minimize", "Minimize"},
    {"Maximize", "Maximize"}, {"Fullscreen", "Toggle Full Screen"},
    {"Hide", "Hide"},         {"HideOthers", "Hide Others"},
    {"ShowAll", "Show All"},  {"CloseWindow", "Close Window"},
    {"Quit", "Quit"},         {"Services", "Services"},
    {"About", "About"},
}};

}  // namespace

std::string_view menu_kind_name(MenuNode::Kind kind) noexcept {
  for (const auto& [k, name] : kind_names) {
    if (k == kind) return name;
  }
  // A kind outside the table reads as an ordinary item, whereas the reverse lookup answers nullopt
  // for an unknown name.
  return "MenuItem";
}

std::optional<MenuNode::Kind> menu_kind_from_name(std::string_view name) noexcept {
  for (const auto& [k, text] : kind_names) {
    if (text == name) return k;
  }
  return std::nullopt;
}

// "SelectAll" gives "Select All" and "Separator" gives an empty text; a name outside the table is
// returned unchanged.
std::string predefined_text(std::string_view name) {
  for (const auto& [key, text] : predefined_texts) {
    if (key == name) return std::string(text);
  }
  return std::string(name);
}

// Compares addresses, not ids, so an equal copy does not count, while a node does contain itself.
bool menu_contains(const MenuNode& node, const MenuNode& candidate) {
  if (&node == &candidate) return true;
  for (const auto& child : node.items) {
    if (menu_contains(*child, candidate)) return true;
  }
  return false;
}

// Searches depth first, testing a child before its descendants, so the first match in that order
// wins when ids repeat. The starting node itself is not tested.
std::shared_ptr<MenuNode> find_menu_item(const MenuNode& node, std::string_view id) {
  for (const auto& child : node.items) {
    if (child->id == id) return child;
    if (auto found = find_menu_item(*child, id)) return found;
  }
  return nullptr;
}

// The given node produces no entry of its own; the result holds its children, and a nested menu
// becomes a submenu.
std::vector<NativeMenuItem> native_items(const MenuNode& node) {
  std::vector<NativeMenuItem> out;
  for (const auto& child : node.items) {
    NativeMenuItem item;
    item.id = child->id;
    item.text = child->text;
    item.enabled = child->enabled;
    item.checked = child->checked;
    item.accelerator = child->accelerator;
    switch (child->kind) {
      case MenuNode::Kind::menu:
      case MenuNode::Kind::submenu:
        item.kind = NativeMenuItem::Kind::submenu;
        item.children = native_items(*child);
        break;
      case MenuNode::Kind::check:
        item.kind = NativeMenuItem::Kind::check;
        break;
      case MenuNode::Kind::predefined:
        // Apart from the separator, predefined entries become ordinary clickable items with their
        // own id.
        item.kind = child->predefined == "Separator" ? NativeMenuItem::Kind::separator : NativeMenuItem::Kind::item;
        break;
      default:
        item.kind = NativeMenuItem::Kind::item;
        break;
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace quillbox::host::services
