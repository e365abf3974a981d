// SPDX-License-Identifier: MIT
#include "app/services/predefined_item.hpp"

#include <array>
#include <utility>

namespace quillbox::app::services {
namespace {

// Ties each predefined menu item to its page name and default text in one table, which is scanned
// by name or by item. Shortcuts and visibility are decided by separate functions, so a new item
// has to be considered in the table and in both of those. The views point at string literals,
// which live as long as the program.
struct Entry {
  PredefinedItem item;
  std::string_view name;
  std::string_view text;
};

// The size must equal the number of rows: a spare row would be zero-filled, and its empty name
// would then match an empty search as a separator.
constexpr std::array<Entry, 17> entries = {{
    {PredefinedItem::separator, "Separator", ""},
    {PredefinedItem::copy, "Copy", "Copy"},
    {PredefinedItem::cut, "Cut", "Cut"},
    {PredefinedItem::paste, "Paste", "Paste"},
    {PredefinedItem::select_all, "SelectAll", "Select All"},
    {PredefinedItem::undo, "Undo", "Undo"},
    {PredefinedItem::redo, "Redo", "Redo"},
    {PredefinedItem::minimize, "Minimize", "Minimize"},
    {PredefinedItem::maximize, "Maximize", "Maximize"},
    {PredefinedItem::fullscreen, "Fullscreen", "Toggle Full Screen"},
    {PredefinedItem::hide, "Hide", "Hide"},
    {PredefinedItem::hide_others, "HideOthers", "Hide Others"},
    {PredefinedItem::show_all, "ShowAll", "Show All"},
    {PredefinedItem::close_window, "CloseWindow", "Close Window"},
    {PredefinedItem::quit, "Quit", "Quit"},
    {PredefinedItem::services, "Services", "Services"},
    {PredefinedItem::about, "About", "About"},
}};

// The pointer leads into the constant table, so it stays valid; null means that the item has no
// row.
const Entry* find(PredefinedItem item) noexcept {
  for (const Entry& entry : entries) {
    if (entry.item == item) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<PredefinedItem> predefined_item_from_name(std::string_view name) noexcept {
  for (const Entry& entry : entries) {
    // The match is exact and case-sensitive: "SelectAll" is found, "Select All" is not.
    if (entry.name == name) return entry.item;
  }
  return std::nullopt;
}

std::string predefined_item_text(PredefinedItem item) {
  const Entry* entry = find(item);
  return entry ? std::string(entry->text) : std::string();
}

std::optional<PredefinedShortcut> predefined_item_shortcut(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::copy: return PredefinedShortcut{"Ctrl+C", false};
    case PredefinedItem::cut: return PredefinedShortcut{"Ctrl+X", false};
    case PredefinedItem::paste: return PredefinedShortcut{"Ctrl+V", false};
    case PredefinedItem::select_all: return PredefinedShortcut{"Ctrl+A", false};
    case PredefinedItem::undo: return PredefinedShortcut{"Ctrl+Z", false};
    case PredefinedItem::redo: return redo_shortcut();
    case PredefinedItem::fullscreen: return PredefinedShortcut{"F11", true};
    case PredefinedItem::quit: return PredefinedShortcut{"Ctrl+Q", true};
    // An item added without a case ends up here and silently has no shortcut.
    default: return std::nullopt;
  }
}

// Lists the exceptions, so a new item is shown unless it is named here.
bool predefined_item_shown(PredefinedItem item) noexcept {
  return item != PredefinedItem::hide && item != PredefinedItem::hide_others && item != PredefinedItem::show_all &&
         item != PredefinedItem::services;
}

}  // namespace quillbox::app::services
