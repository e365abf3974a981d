// SPDX-License-Identifier: MIT
// The Win32 menus of the menu service on a real window (Wine's X11 driver under Xvfb): the
// native bar, its icons, its accelerator table through the event loop's message hook, and a
// predefined item carried out by the shell.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win32/host/native_window.hpp"
#include "host/application.hpp"
#include "app/services/menu_service.hpp"
#include "win32/host/message_hook.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::ServiceHarness;

result<void> run_here(std::function<void()> task) {
  task();
  return {};
}

std::wstring item_text(HMENU menu, int position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
  return text;
}

// The key press as the queue would deliver it, with Ctrl held or not.
bool press(HWND window, WORD key, bool control) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(state);
  MSG message{};
  message.hwnd = window;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  message.lParam = 1;
  const bool consumed = host::win32::offer_to_message_hooks(message);
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  return consumed;
}

class Win32MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = host::Application::create();
    if (!created && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: " << created.error().text;
    ASSERT_TRUE(created) << created.error().text;
    application = std::move(*created);
    host::WindowOptions options;
    options.label = "main";
    options.title = "Quillbox";
    options.width = 640;
    options.height = 480;
    auto window = application->create_window(options);
    ASSERT_TRUE(window) << window.error().text;
    hwnd = host::win32::native_window(**window);
    harness.add(std::make_shared<MenuService>(
        MenuServiceOptions{.tables = std::make_shared<bridge::ResourceTables>(),
                           .native = make_native_menus(*application),
                           .post_to_ui = &run_here,
                           .on_menu_event = [this](const std::string&, const std::string& id) { events.push_back(id); },
                           .about = {}}));
  }

  std::unique_ptr<host::Application> application;
  HWND hwnd = nullptr;
  std::vector<std::string> events;
  ServiceHarness harness;
};

TEST_F(Win32MenusTest, BarIconsAcceleratorsAndPredefinedItems) {
  const auto icon = nlohmann::json{{"rgba", std::vector<int>(4 * 4 * 4, 200)}, {"width", 4}, {"height", 4}};
  const auto menu = harness.call(
      "plugin:menu|new", {{"kind", "Menu"},
                          {"options",
                           {{"items",
                             {{{"text", "File"},
                               {"items",
                                {{{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}, {"icon", icon}},
                                 {{"id", "off"}, {"text", "Off"}, {"accelerator", "Ctrl+O"}, {"enabled", false}},
                                 {{"item", "Copy"}},
                                 {{"item", "Hide"}},
                                 {{"item", "Minimize"}}}}}}}}}});
  ASSERT_TRUE(menu.ok) << menu.error();
  ASSERT_TRUE(harness.call("plugin:menu|set_as_window_menu", {{"rid", menu.value[0]}, {"kind", "Menu"}}).ok);

  HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 4);  // Hide is for macOS only
  EXPECT_EQ(item_text(file, 0), L"Save\tCtrl+S");
  EXPECT_EQ(item_text(file, 2), L"Copy\tCtrl+C");
  EXPECT_EQ(item_text(file, 3), L"Minimize");

  // The icon: a 32-bit bitmap at the small-icon size.
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(file, 0, TRUE, &info));
  ASSERT_NE(info.hbmpItem, nullptr);
  BITMAP bitmap{};
  ASSERT_NE(GetObjectW(info.hbmpItem, sizeof(bitmap), &bitmap), 0);
  EXPECT_EQ(bitmap.bmBitsPixel, 32);
  EXPECT_EQ(bitmap.bmWidth, 16 * static_cast<int>(application->window("main")->scale_factor()));

  // Ctrl+S runs the page's item through the accelerator table; a disabled item's key and the
  // editing items' shown-only keys are left alone.
  EXPECT_TRUE(press(hwnd, 'S', true));
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_FALSE(press(hwnd, 'S', false));
  EXPECT_FALSE(press(hwnd, 'O', true));
  EXPECT_FALSE(press(hwnd, 'C', true));
  EXPECT_EQ(events.size(), 1U);

  // Minimize is carried out by the shell, once the loop runs; the page hears nothing.
  const UINT minimize = GetMenuItemID(file, 3);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(minimize, 0), 0);
  ASSERT_TRUE(application->post([this] { application->loop().quit(); }));
  application->loop().run();
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_EQ(events.size(), 1U);
}

// What the timer sees while a context menu runs its modal loop.
struct OpenMenu {
  bool found = false;
  RECT rect{};
  HWND owner = nullptr;
};
OpenMenu open_menu;

// Runs inside the menu's loop: notes the menu window, then chooses its first item with the keys.
void CALLBACK choose_first_item(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
       menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
    if (!IsWindowVisible(menu)) continue;
    open_menu.found = true;
    GetWindowRect(menu, &open_menu.rect);
  }
  PostMessageW(open_menu.owner, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(open_menu.owner, WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(Win32MenusTest, AContextMenuWithoutAPositionOpensAtTheCursorAndItsItemActs) {
  const auto menu = harness.call(
      "plugin:menu|new",
      {{"kind", "Menu"},
       {"options", {{"items", {{{"id", "say-hello"}, {"text", "Say Hello"}}, {{"id", "other"}, {"text", "Other"}}}}}}});
  ASSERT_TRUE(menu.ok) << menu.error();
  POINT cursor{200, 150};
  ClientToScreen(hwnd, &cursor);
  ASSERT_TRUE(SetCursorPos(cursor.x, cursor.y));
  open_menu = OpenMenu{};
  open_menu.owner = hwnd;
  ASSERT_NE(SetTimer(nullptr, 0, 300, &choose_first_item), 0U);
  const auto shown = harness.call("plugin:menu|popup", {{"rid", menu.value[0]}, {"kind", "Menu"}});
  ASSERT_TRUE(shown.ok) << shown.error();
  ASSERT_TRUE(open_menu.found) << "no menu window was open during the call";
  EXPECT_NEAR(open_menu.rect.left, cursor.x, 8);
  EXPECT_NEAR(open_menu.rect.top, cursor.y, 8);
  EXPECT_EQ(events, (std::vector<std::string>{"say-hello"}));
}

}  // namespace
}  // namespace quillbox::app::services
