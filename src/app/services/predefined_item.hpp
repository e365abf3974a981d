// SPDX-License-Identifier: MIT
#pragma once
// Menu items that the shell carries out itself instead of reporting them to the page.
//
// | name                          | on choosing it                                      | shortcut        |
// |-------------------------------|-----------------------------------------------------|-----------------|
// | Separator                     | (a separator line)                                  |                 |
// | Copy, Cut, Paste, SelectAll   | the web view's own editing command, in the window   | Ctrl+C/X/V/A *  |
// | Undo, Redo                    | the web view's own editing command, in the window   | Ctrl+Z, Ctrl+Y *
// (Ctrl+Shift+Z on Linux) | | Minimize                      | minimizes the window                                | |
// | Maximize                      | maximizes the window, or restores a maximized one   |                 |
// | Fullscreen                    | enters or leaves full screen                        | F11             |
// | CloseWindow                   | asks the window to close (the page may prevent it)  |                 |
// | Quit                          | asks the application to exit                        | Ctrl+Q          |
// | About                         | a small native "About" box with the item's details  |                 |
// | Hide, HideOthers, ShowAll,    | nothing: these exist for macOS only and are left    |                 |
// | Services                      | out of native menus elsewhere                       |                 |
//
// * Only shown next to the item: the web view already handles these keys itself, and binding
//   them to the menu would take them away from the page's own key handlers.
// The page's menu event is not sent for these items.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::app::services {

enum class PredefinedItem {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  hide,
  hide_others,
  show_all,
  close_window,
  quit,
  services,
  about,
};

// What the About box shows; empty members are left out.
struct AboutInfo {
  std::string name;
  std::string version;
  std::string copyright;
  std::string comments;
  std::string license;
  std::string website;
  std::vector<std::string> authors;
  friend bool operator==(const AboutInfo&, const AboutInfo&) = default;
};

// The page's name for an item: "Separator", "Copy", "SelectAll", "CloseWindow", ... Nothing for
// an unknown name. Thread: any.
std::optional<PredefinedItem> predefined_item_from_name(std::string_view name) noexcept;

// The text shown when the page gives none ("Copy", "Select All", "Close Window"; empty for a
// separator). Thread: any.
std::string predefined_item_text(PredefinedItem item);

// The usual shortcut, in the page's accelerator spelling, for this platform; nothing when
// the item has none. `bound` tells whether the key runs the item or is only shown beside it.
struct PredefinedShortcut {
  std::string accelerator;
  bool bound = false;
};
std::optional<PredefinedShortcut> predefined_item_shortcut(PredefinedItem item);
// Redo's, which differs between the systems (the back end's: Ctrl+Y on Windows, Ctrl+Shift+Z
// on Linux).
PredefinedShortcut redo_shortcut();

// False for the macOS-only items, which the native menus of Windows and Linux leave out.
bool predefined_item_shown(PredefinedItem item) noexcept;

}  // namespace quillbox::app::services
