// SPDX-License-Identifier: MIT
#include "app/services/native_menus.hpp"

#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "win32/host/native_window.hpp"
#include "app/services/icon_pixels.hpp"
#include "app/services/menu_accelerator.hpp"
#include "app/services/predefined_actions.hpp"
#include "win32/host/message_hook.hpp"
#include "win32/base/wide_text.hpp"
#include "win32/base/unique_handle.hpp"

namespace quillbox::app::services {
namespace {

// Our subclass of a window that carries a menu bar; WM_COMMAND from the bar arrives there.
constexpr UINT_PTR subclass_id = 0x51424d45;  // "QBME"
// Command ids of menu items start here, clear of the system's own.
constexpr UINT first_command = 0x1000;

using unique_menu = base::win32::unique_handle<HMENU, DestroyMenu>;
using unique_bitmap = base::win32::unique_handle<HBITMAP, DeleteObject>;
using unique_accelerators = base::win32::unique_handle<HACCEL, DestroyAcceleratorTable>;

// What a command id stands for: the page's item, or one the shell carries out.
struct Command {
  std::string id;
  std::optional<PredefinedItem> predefined;
  AboutInfo about;
};

// A 32-bit top-down bitmap with premultiplied alpha: the form that menus draw with its
// transparency.
unique_bitmap menu_bitmap(const Image& image, int side) {
  const Image icon = fit_icon(image, static_cast<std::uint32_t>(side));
  const std::vector<std::uint8_t> pixels = premultiplied_bgra(icon);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = side;
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  unique_bitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return nullptr;
  std::memcpy(bits, pixels.data(), pixels.size());
  return bitmap;
}

// Builds native menus, and remembers which command id stands for which item, the bitmaps
// the menus show, and the accelerator keys of the items.
class MenuBuilder {
 public:
  explicit MenuBuilder(int icon_side) : m_icon_side(icon_side) {}

  void fill(HMENU menu, const std::vector<NativeMenuItem>& items) {
    for (const NativeMenuItem& item : items) {
      UINT flags = item.enabled ? MF_ENABLED : MF_GRAYED;
      std::wstring text = base::win32::to_wide(item.text);
      std::optional<Accelerator> accelerator;
      if (item.accelerator) {
        if (auto parsed = parse_accelerator(*item.accelerator)) {
          text += L"\t" + base::win32::to_wide(display_accelerator_text(*parsed));
          accelerator = *parsed;
        }
      }
      switch (item.kind) {
        case NativeMenuItem::Kind::separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
        case NativeMenuItem::Kind::submenu: {
          HMENU submenu = CreatePopupMenu();
          fill(submenu, item.children);
          // The parent menu owns the submenu from here and destroys it with itself.
          AppendMenuW(menu, flags | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
          break;
        }
        case NativeMenuItem::Kind::check: flags |= item.checked ? MF_CHECKED : MF_UNCHECKED; [[fallthrough]];
        case NativeMenuItem::Kind::item: {
          const UINT command = m_next++;
          m_commands[command] = Command{item.id, item.predefined, item.about};
          AppendMenuW(menu, flags | MF_STRING, command, text.c_str());
          // The Windows key cannot take part in an accelerator table.
          if (accelerator && item.enabled && !item.accelerator_shown_only && !accelerator->super) {
            BYTE virt = FVIRTKEY;
            if (accelerator->control) virt |= FCONTROL;
            if (accelerator->shift) virt |= FSHIFT;
            if (accelerator->alt) virt |= FALT;
            m_accelerators.push_back(ACCEL{virt, windows_virtual_key(*accelerator), static_cast<WORD>(command)});
          }
          break;
        }
      }
      if (item.icon && item.kind != NativeMenuItem::Kind::separator) {
        if (auto bitmap = menu_bitmap(*item.icon, m_icon_side)) {
          MENUITEMINFOW info{};
          info.cbSize = sizeof(info);
          info.fMask = MIIM_BITMAP;
          info.hbmpItem = bitmap.get();
          SetMenuItemInfoW(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), TRUE, &info);
          m_bitmaps.push_back(std::move(bitmap));
        }
      }
    }
  }

  std::map<UINT, Command> take_commands() { return std::move(m_commands); }
  // Menus do not own their bitmaps: these must live as long as the menu.
  std::vector<unique_bitmap> take_bitmaps() { return std::move(m_bitmaps); }
  unique_accelerators make_accelerator_table() const {
    if (m_accelerators.empty()) return nullptr;
    auto entries = m_accelerators;
    return unique_accelerators(CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size())));
  }

 private:
  int m_icon_side;
  UINT m_next = first_command;
  std::map<UINT, Command> m_commands;
  std::vector<unique_bitmap> m_bitmaps;
  std::vector<ACCEL> m_accelerators;
};

// Runs the chosen item: the shell's own for a predefined one, else the page is told.
void choose(host::Application& application, const std::string& window_label, const Command& command,
            const MenuActivation& activate) {
  if (command.predefined) {
    run_predefined_item(application, window_label, *command.predefined, command.about);
  } else if (activate) {
    activate(command.id);
  }
}

// The menu bar of one window: the native menu and what it needs while it is shown.
struct WindowMenu {
  host::Application* application = nullptr;
  std::string window_label;
  std::vector<unique_bitmap> bitmaps;  // released after the menu (declared before it)
  unique_menu menu;
  unique_accelerators accelerators;
  std::map<UINT, Command> commands;
  MenuActivation activate;
};

LRESULT CALLBACK menu_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* bar = reinterpret_cast<WindowMenu*>(data);
  // From the menu (0) or from its accelerator table (1).
  if (message == WM_COMMAND && (HIWORD(wparam) == 0 || HIWORD(wparam) == 1) && lparam == 0) {
    const auto found = bar->commands.find(LOWORD(wparam));
    if (found != bar->commands.end()) {
      // Copies: the callback may replace this very menu bar.
      const MenuActivation activate = bar->activate;
      const Command command = found->second;
      host::Application& application = *bar->application;
      const std::string label = bar->window_label;
      choose(application, label, command, activate);
      return 0;
    }
  }
  // The system would destroy the bar with the window; it stays ours to destroy.
  if (message == WM_DESTROY) SetMenu(window, nullptr);
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &menu_subclass, subclass_id);
  return DefSubclassProc(window, message, wparam, lparam);
}

// The icons' side: the small-icon size of 16 at 96 dpi, scaled with the window.
int icon_side(const host::WindowHost& host) { return static_cast<int>(std::lround(16.0 * host.scale_factor())); }

class Win32NativeMenus final : public NativeMenus {
 public:
  explicit Win32NativeMenus(host::Application& application) : m_application(application) {
    m_hook = host::win32::add_message_hook([this](MSG& message) { return translate_accelerator(message); });
  }

  ~Win32NativeMenus() override {
    host::win32::remove_message_hook(m_hook);
    for (auto& [window, bar] : m_bars) {
      if (IsWindow(window)) {
        RemoveWindowSubclass(window, &menu_subclass, subclass_id);
        SetMenu(window, nullptr);
      }
    }
  }

  result<void> popup(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                     std::optional<PopupPosition> position, MenuActivation activate) override {
    host::WindowHost* host = m_application.live_window(window_label);
    if (!host) return fail("window not found");
    const auto window = host::win32::native_window(*host);
    unique_menu menu(CreatePopupMenu());
    if (!menu) return fail("failed to create a menu");
    MenuBuilder builder(icon_side(*host));
    builder.fill(menu.get(), items);
    const auto commands = builder.take_commands();
    const auto bitmaps = builder.take_bitmaps();  // kept until the menu has closed
    POINT at{};
    if (position) {
      const double scale = position->logical ? host->scale_factor() : 1.0;
      at.x = static_cast<LONG>(position->x * scale);
      at.y = static_cast<LONG>(position->y * scale);
      ClientToScreen(window, &at);
    } else if (!GetCursorPos(&at)) {
      return fail("failed to show the menu");
    }
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                       (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    // With TPM_RETURNCMD a menu closed without a choice also gives 0; only the error tells them apart.
    SetLastError(ERROR_SUCCESS);
    const auto chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), flags, at.x, at.y, 0, window, nullptr));
    const DWORD error = chosen == 0 ? GetLastError() : ERROR_SUCCESS;
    PostMessageW(window, WM_NULL, 0, 0);
    menu.reset();
    if (error != ERROR_SUCCESS) return fail("failed to show the menu");
    const auto found = commands.find(chosen);
    if (chosen != 0 && found != commands.end())
      choose(m_application, std::string(window_label), found->second, activate);
    return {};
  }

  result<void> set_window_menu(std::string_view window_label, const std::vector<NativeMenuItem>& items,
                               MenuActivation activate) override {
    host::WindowHost* host = m_application.live_window(window_label);
    if (!host) return fail("window not found");
    const auto window = host::win32::native_window(*host);
    auto bar = std::make_unique<WindowMenu>();
    bar->application = &m_application;
    bar->window_label = std::string(window_label);
    bar->activate = std::move(activate);
    if (!items.empty()) {
      bar->menu.reset(CreateMenu());
      if (!bar->menu) return fail("failed to create a menu");
      MenuBuilder builder(icon_side(*host));
      builder.fill(bar->menu.get(), items);
      bar->commands = builder.take_commands();
      bar->bitmaps = builder.take_bitmaps();
      bar->accelerators = builder.make_accelerator_table();
    }
    if (!SetMenu(window, bar->menu.get())) return fail("failed to set the window menu");
    DrawMenuBar(window);
    SetWindowSubclass(window, &menu_subclass, subclass_id, reinterpret_cast<DWORD_PTR>(bar.get()));
    // The old bar is released only now that the window no longer shows it.
    m_bars[window] = std::move(bar);
    std::erase_if(m_bars, [](const auto& entry) { return IsWindow(entry.first) == FALSE; });
    return {};
  }

 private:
  // The message hook: a key press anywhere in a window with a menu bar goes to that bar's
  // accelerator table first.
  bool translate_accelerator(MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    if (!message.hwnd) return false;
    const HWND window = GetAncestor(message.hwnd, GA_ROOT);
    const auto found = m_bars.find(window);
    if (found == m_bars.end() || !found->second->accelerators || !IsWindow(window)) return false;
    return TranslateAcceleratorW(window, found->second->accelerators.get(), &message) != 0;
  }

  host::Application& m_application;
  host::win32::MessageHookId m_hook = 0;
  std::map<HWND, std::unique_ptr<WindowMenu>> m_bars;
};

}  // namespace

std::shared_ptr<NativeMenus> make_native_menus(host::Application& application) {
  return std::make_shared<Win32NativeMenus>(application);
}

}  // namespace quillbox::app::services
