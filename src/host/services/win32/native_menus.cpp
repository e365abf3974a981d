// SPDX-License-Identifier: MIT
#include "host/services/native_menus.hpp"

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <utility>

#include "host/services/menu_accelerator.hpp"
#include "host/win32/wide_text.hpp"

namespace quillbox::host::services {
namespace {

// Our subclass of a window that carries a menu bar; WM_COMMAND from the bar arrives there.
constexpr UINT_PTR subclass_id = 0x51424d45;  // "QBME"
// Command ids of menu items start here, clear of the system's own.
constexpr UINT first_command = 0x1000;

// DestroyMenu also destroys attached submenus, so only the top-level menu needs an owner.
struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using unique_menu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

// Builds native menus and remembers which command id stands for which item id.
class MenuBuilder {
 public:
  // Ids are unique within one builder only: a popup and a menu bar can both use 0x1000.
  explicit MenuBuilder(UINT first) : m_next(first) {}

  // Nested calls share the counter and the id map, so numbering runs on through submenus. An item,
  // a submenu holding one item, and another item get 0x1000, 0x1001 and 0x1002; the submenu entry
  // itself takes no id.
  void fill(HMENU menu, const std::vector<NativeMenuItem>& items) {
    for (const NativeMenuItem& item : items) {
      UINT flags = item.enabled ? MF_ENABLED : MF_GRAYED;
      std::wstring text = host::win32::to_wide(item.text);
      if (item.accelerator) {
        // Windows draws the part after the tab in a column of its own. A shortcut that does not
        // parse is left out, and the item keeps its plain text.
        if (auto parsed = parse_accelerator(*item.accelerator)) text += L"\t" + host::win32::to_wide(display_accelerator_text(*parsed));
      }
      switch (item.kind) {
        case NativeMenuItem::Kind::separator:
          AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
          break;
        case NativeMenuItem::Kind::submenu: {
          HMENU submenu = CreatePopupMenu();
          fill(submenu, item.children);
          // The parent menu owns the submenu from here and destroys it with itself.
          AppendMenuW(menu, flags | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
          break;
        }
        case NativeMenuItem::Kind::check:
          flags |= item.checked ? MF_CHECKED : MF_UNCHECKED;
          [[fallthrough]];
        case NativeMenuItem::Kind::item: {
          const UINT command = m_next++;
          m_ids[command] = item.id;
          AppendMenuW(menu, flags | MF_STRING, command, text.c_str());
          break;
        }
      }
    }
  }

  // Empties the builder's map, so it is called once, after the outermost fill().
  std::map<UINT, std::string> take_ids() { return std::move(m_ids); }

 private:
  UINT m_next;
  std::map<UINT, std::string> m_ids;
};

// The menu bar of one window: the native menu, its command ids and the callback.
struct WindowMenu {
  // Null when the window was given an empty item list.
  unique_menu menu;
  std::map<UINT, std::string> ids;
  MenuActivation activate;
};

// Sees the window's messages before its own procedure does. The data argument points to the
// WindowMenu, which must therefore outlive the subclass or be replaced in it first.
LRESULT CALLBACK menu_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* bar = reinterpret_cast<WindowMenu*>(data);
  // A menu choice has a zero high word and a zero lparam; accelerators and controls send other
  // values. Ids not in this bar fall through to the next handler.
  if (message == WM_COMMAND && HIWORD(wparam) == 0 && lparam == 0) {
    const auto found = bar->ids.find(LOWORD(wparam));
    if (found != bar->ids.end()) {
      // Copies: the callback may replace this very menu bar.
      const MenuActivation activate = bar->activate;
      const std::string id = found->second;
      activate(id);
      return 0;
    }
  }
  // This is the last message a window receives, so the subclass must come off here; the message is
  // still passed on.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &menu_subclass, subclass_id);
  return DefSubclassProc(window, message, wparam, lparam);
}

// The application's table can still list a window whose native handle is gone, so finding the
// label is not enough.
HWND window_of(Application& application, std::string_view label) {
  WindowHost* host = application.window(label);
  if (!host || host->is_destroyed() || !host->native_handle()) return nullptr;
  return static_cast<HWND>(host->native_handle());
}

class Win32NativeMenus final : public NativeMenus {
 public:
  explicit Win32NativeMenus(Application& application) : m_application(application) {}

  // Runs before m_bars is freed: a window that still exists must first lose the subclass, whose
  // data points into the map, and the menu, whose handle is about to be destroyed.
  ~Win32NativeMenus() override {
    for (auto& [window, bar] : m_bars) {
      if (IsWindow(window)) {
        RemoveWindowSubclass(window, &menu_subclass, subclass_id);
        SetMenu(window, nullptr);
      }
    }
  }

  result<void> popup(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                     std::optional<PopupPosition> position, MenuActivation activate) override {
    HWND window = window_of(m_application, window_label);
    if (!window) return fail("window not found");
    // A local owner is enough, because TrackPopupMenu returns only after the menu has closed.
    unique_menu menu(CreatePopupMenu());
    if (!menu) return fail("failed to create a menu");
    MenuBuilder builder(first_command);
    builder.fill(menu.get(), items);
    const auto ids = builder.take_ids();
    POINT at{};
    if (position) {
      // A logical position is multiplied by the window's scale and cut to whole pixels: at scale
      // 1.5, 101 becomes 151. A physical one keeps the factor 1.
      double scale = 1.0;
      if (position->logical) {
        if (WindowHost* host = m_application.window(window_label)) scale = host->scale_factor();
      }
      at.x = static_cast<LONG>(position->x * scale);
      at.y = static_cast<LONG>(position->y * scale);
      ClientToScreen(window, &at);
    } else {
      // The cursor position is already in screen coordinates, so it needs no conversion.
      GetCursorPos(&at);
    }
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // The choice comes back as the return value and no WM_COMMAND is sent, so menu_subclass cannot
    // mistake a popup's id for the same id in the menu bar.
    const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                       (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    const auto chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), flags, at.x, at.y, 0, window, nullptr));
    // The usual companion to SetForegroundWindow: without a message posted afterwards, the next
    // popup may close as soon as it opens.
    PostMessageW(window, WM_NULL, 0, 0);
    const auto found = ids.find(chosen);
    // Zero means the menu was dismissed without a choice; the callback is then not called.
    if (chosen != 0 && found != ids.end()) activate(found->second);
    return {};
  }

  result<void> set_window_menu(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                               MenuActivation activate) override {
    HWND window = window_of(m_application, window_label);
    if (!window) return fail("window not found");
    auto bar = std::make_unique<WindowMenu>();
    bar->activate = std::move(activate);
    // With no items the menu stays null, and SetMenu then removes the bar from the window.
    if (!items.empty()) {
      bar->menu.reset(CreateMenu());
      if (!bar->menu) return fail("failed to create a menu");
      MenuBuilder builder(first_command);
      builder.fill(bar->menu.get(), items);
      bar->ids = builder.take_ids();
    }
    // On failure the new WindowMenu is freed on return, and the previous one remains in the map
    // and in the subclass.
    if (!SetMenu(window, bar->menu.get())) return fail("failed to set the window menu");
    DrawMenuBar(window);
    // With the same procedure and id, a repeated call only replaces the data pointer. It has to
    // precede the assignment below, which frees the WindowMenu the subclass pointed to until now.
    SetWindowSubclass(window, &menu_subclass, subclass_id, reinterpret_cast<DWORD_PTR>(bar.get()));
    // The old bar is released only now that the window no longer shows it.
    m_bars[window] = std::move(bar);
    return {};
  }

 private:
  Application& m_application;
  std::map<HWND, std::unique_ptr<WindowMenu>> m_bars;
};

}  // namespace

std::shared_ptr<NativeMenus> make_native_menus(Application& application) {
  return std::make_shared<Win32NativeMenus>(application);
}

}  // namespace quillbox::host::services
