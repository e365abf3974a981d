// SPDX-License-Identifier: MIT
#pragma once
// The native side of page menus: a context menu shown over a window and a window's menu
// bar. The menu service hands over a snapshot of the menu; the back end (gtk/, win32/) only
// builds native menus from it and reports which item was chosen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "host/application.hpp"
#include "app/services/image.hpp"
#include "app/services/predefined_item.hpp"

namespace quillbox::app::services {

struct NativeMenuItem {
  enum class Kind { item, check, separator, submenu };
  Kind kind = Kind::item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;  // as written by the page, already validated
  // The accelerator is only written beside the item; its key is not bound to the item.
  bool accelerator_shown_only = false;
  std::shared_ptr<const Image> icon;  // shown before the text; may be null
  // Set for an item that the back end carries out itself (see predefined_item.hpp); its
  // choice is then not reported through the activation callback. Never a separator.
  std::optional<PredefinedItem> predefined;
  AboutInfo about;                       // the About item only
  std::vector<NativeMenuItem> children;  // submenus only
};

// Where a context menu opens, relative to the window's client area; `logical` positions are
// multiplied by the window's scale factor first.
struct PopupPosition {
  double x = 0;
  double y = 0;
  bool logical = false;
};

// Called with the id of the item the user chose.
using MenuActivation = std::function<void(const std::string& id)>;

// Thread: UI (every call).
class NativeMenus {
 public:
  virtual ~NativeMenus() = default;
  // Shows a context menu over the window at `position`, or at the mouse cursor, and returns
  // at once; `activate` runs later on the UI thread when an item is chosen. Fails with
  // "window not found" for a label without a live window.
  virtual result<void> popup(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                             std::optional<PopupPosition> position, MenuActivation activate) = 0;
  // Replaces the window's menu bar with `items` (none removes it). The bound accelerators of
  // its items work while the window has the keyboard.
  virtual result<void> set_window_menu(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                                       MenuActivation activate) = 0;
};

// The back end's menus for the application's windows; `application` must outlive it.
std::shared_ptr<NativeMenus> make_native_menus(host::Application& application);

}  // namespace quillbox::app::services
