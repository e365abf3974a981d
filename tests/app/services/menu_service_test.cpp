// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/services/image_service.hpp"
#include "app/services/menu_accelerator.hpp"
#include "app/services/menu_service.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::invalid_args;
using testing::ServiceHarness;

// Records what the service asks of the native side and lets a test choose an item.
class FakeNativeMenus final : public NativeMenus {
 public:
  // One record per call, used for popups and window bars alike; `position` stays empty for a bar.
  // `activate` is kept so that a test can later call it with an item id and stand in for the
  // user's click.
  struct Shown {
    std::string window;
    std::vector<NativeMenuItem> items;
    std::optional<PopupPosition> position;
    MenuActivation activate;
  };
  // Grows by one per successful popup, in call order, so `back()` is the latest.
  std::vector<Shown> popups;
  // Keyed by window, so a later call for the same window replaces the record. Tests read
  // `bars["main"]` again after an edit to see the menu as it was last sent.
  std::map<std::string, Shown> bars;

  // Knows the window "main" alone. A refused call returns before anything is recorded, and
  // RejectsBadInput expects this error text to reach the page unchanged.
  result<void> popup(std::string_view window, const std::vector<NativeMenuItem>& items,
                     std::optional<PopupPosition> position, MenuActivation activate) override {
    if (window != "main") return fail("window not found");
    popups.push_back({std::string(window), items, position, std::move(activate)});
    return {};
  }
  result<void> set_window_menu(std::string_view window, const std::vector<NativeMenuItem>& items,
                               MenuActivation activate) override {
    if (window != "main") return fail("window not found");
    // Replaces the whole record, callback included, so the previous menu's `activate` is gone once
    // a new bar is set.
    bars[std::string(window)] = {std::string(window), items, std::nullopt, std::move(activate)};
    return {};
  }
};

// Options that the service refuses, and the start of its error text.
struct Refused {
  // Sent as the `options` of `new` in one test and as the `icon` of `set_icon` in another.
  nlohmann::json options;
  // Compared as a prefix, because some messages go on with detail that the rows leave open, such
  // as the text after "failed to decode image: ".
  std::string error;
};

// Fixture that runs the real menu and image services against fake native menus. Both services
// share one resource table, so an image created through one can be named by its resource id in the
// other.
class MenuServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.add(std::make_shared<MenuService>(MenuServiceOptions{
        .tables = tables,
        .native = native,
        .post_to_ui = [](std::function<void()> task) -> result<void> {
          // Runs the task at once on the calling thread and reports success. The tests rely on
          // this: they look at `native` right after a command returns, without waiting for a UI
          // loop.
          task();
          return {};
        },
        .on_menu_event = [this](const std::string& window, const std::string& id) { events.emplace_back(window, id); },
        .about = AboutInfo{.name = "Quillbox",
                           .version = "1.0.1",
                           .copyright = {},
                           .comments = {},
                           .license = {},
                           .website = {},
                           .authors = {}}}));
    // Gets the same `tables` as the menu service; with a table of its own, the image id passed as
    // an icon in IconsComeFromImagesPixelsOrBytes would not be found.
    harness.add(std::make_shared<ImageService>(tables, [](std::function<void()> task) { task(); }));
  }
  // The items of a popup of `items` (options of new items), as the native side gets them.
  std::vector<NativeMenuItem> popup_of(nlohmann::json items) {
    // A new menu is answered as an array with the resource id at 0 and the menu's id at 1; only
    // the resource id is needed to show it.
    const auto menu = ok("new", {{"kind", "Menu"}, {"options", {{"items", std::move(items)}}}});
    ok("popup", {{"rid", menu[0]}, {"kind", "Menu"}});
    // If `popup` failed, `ok` has already recorded the failure, but the test runs on; the empty
    // check keeps `back()` from being called on an empty vector.
    return native->popups.empty() ? std::vector<NativeMenuItem>() : native->popups.back().items;
  }
  // Calls a command that must succeed and returns its value. A bare name such as "new" becomes
  // "plugin:menu|new", while a name that starts with "plugin:" goes out as it is, which is how the
  // image service is reached. A failure is recorded with EXPECT, so the caller still continues
  // with whatever value came back.
  nlohmann::json ok(const std::string& command, nlohmann::json payload) {
    const auto reply =
        harness.call(command.starts_with("plugin:") ? command : "plugin:menu|" + command, std::move(payload));
    EXPECT_TRUE(reply.ok) << command << ": " << reply.error();
    return reply.value;
  }

  std::shared_ptr<bridge::ResourceTables> tables = std::make_shared<bridge::ResourceTables>();
  std::shared_ptr<FakeNativeMenus> native = std::make_shared<FakeNativeMenus>();
  // Filled by the `on_menu_event` callback, which captures `this`. It is declared before
  // `harness`, so it is destroyed after it and outlives the harness's hold on the service.
  std::vector<std::pair<std::string, std::string>> events;
  ServiceHarness harness;
};

TEST_F(MenuServiceTest, BuildsEditsAndListsMenus) {
  // The given id "root" comes back at index 1, next to the resource id that later commands take as
  // `rid`.
  const auto menu = ok("new", {{"kind", "Menu"}, {"options", {{"id", "root"}}}});
  ASSERT_EQ(menu[1], "root");
  const std::uint32_t menu_rid = menu[0];
  const auto save = ok(
      "new", {{"kind", "MenuItem"}, {"options", {{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}}}});
  const auto wrap = ok("new", {{"kind", "Check"}, {"options", {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}}}});
  const auto sep = ok("new", {{"kind", "Predefined"}, {"options", {{"item", "Separator"}}}});
  // `items` is a list of [resource id, kind] pairs. The JSON library turns a braced list into an
  // object only when each pair starts with a string, so these pairs, which start with a number,
  // stay arrays.
  ok("append", {{"rid", menu_rid}, {"kind", "Menu"}, {"items", {{save[0], "MenuItem"}, {wrap[0], "Check"}}}});
  // `insert` is given one bare pair here instead of a list of pairs. Position 1 puts the separator
  // between the two items: save, separator, wrap.
  ok("insert", {{"rid", menu_rid}, {"kind", "Menu"}, {"items", {sep[0], "Predefined"}}, {"position", 1}});
  // An entry can also be the options of a new item instead of a pair. It names no kind and becomes
  // a MenuItem. After this step the order is inline, save, separator, wrap, which the index checks
  // below depend on.
  ok("prepend", {{"rid", menu_rid}, {"kind", "Menu"}, {"items", {{{"id", "inline"}, {"text", "Inline"}}}}});

  const auto items = ok("items", {{"rid", menu_rid}, {"kind", "Menu"}});
  ASSERT_EQ(items.size(), 4U);
  EXPECT_EQ(items[0][1], "inline");
  EXPECT_EQ(items[0][2], "MenuItem");
  EXPECT_EQ(items[1], (nlohmann::json{save[0], "save", "MenuItem"}));
  EXPECT_EQ(items[2][2], "Predefined");
  EXPECT_EQ(items[3], (nlohmann::json{wrap[0], "wrap", "Check"}));
  EXPECT_EQ(ok("get", {{"rid", menu_rid}, {"kind", "Menu"}, {"id", "wrap"}}), items[3]);
  // An id that the menu does not hold is answered with null, not with an error.
  EXPECT_TRUE(ok("get", {{"rid", menu_rid}, {"kind", "Menu"}, {"id", "nope"}}).is_null());

  ok("set_text", {{"rid", save[0]}, {"kind", "MenuItem"}, {"text", "Save As"}});
  EXPECT_EQ(ok("text", {{"rid", save[0]}, {"kind", "MenuItem"}}), "Save As");
  ok("set_enabled", {{"rid", save[0]}, {"kind", "MenuItem"}, {"enabled", false}});
  EXPECT_EQ(ok("is_enabled", {{"rid", save[0]}, {"kind", "MenuItem"}}), false);
  EXPECT_EQ(ok("is_checked", {{"rid", wrap[0]}, {"kind", "Check"}}), true);
  ok("set_checked", {{"rid", wrap[0]}, {"kind", "Check"}, {"checked", false}});
  EXPECT_EQ(ok("is_checked", {{"rid", wrap[0]}, {"kind", "Check"}}), false);
  // Null is a valid accelerator value here; `ok` checks that the command accepts it.
  ok("set_accelerator", {{"rid", save[0]}, {"kind", "MenuItem"}, {"accelerator", nullptr}});

  // `remove_at` answers with the entry it took out, in the same form as `items` lists it.
  EXPECT_EQ(ok("remove_at", {{"rid", menu_rid}, {"kind", "Menu"}, {"position", 0}})[1], "inline");
  // A position past the end is no error: three entries are left, so 9 removes nothing and the
  // answer is null.
  EXPECT_TRUE(ok("remove_at", {{"rid", menu_rid}, {"kind", "Menu"}, {"position", 9}}).is_null());
  ok("remove", {{"rid", menu_rid}, {"kind", "Menu"}, {"item", {save[0], "MenuItem"}}});
  // Four entries less the inline one and save leave two, the separator and wrap.
  EXPECT_EQ(ok("items", {{"rid", menu_rid}, {"kind", "Menu"}}).size(), 2U);

  // Every menu and item is a resource the page can free.
  EXPECT_EQ(harness.call("plugin:menu|text", {{"rid", 4242}, {"kind", "MenuItem"}}).error(),
            "The resource id 4242 is invalid.");
}

// Each row is one refused call, and the error text is compared in full because the page receives
// exactly this string.
TEST_F(MenuServiceTest, RejectsBadInput) {
  const auto menu = ok("new", {{"kind", "Menu"}});
  const auto item = ok("new", {{"kind", "MenuItem"}, {"options", {{"text", "A"}}}});
  struct Row {
    std::string command;
    nlohmann::json payload;
    std::string error;
  };
  // The errors come from different stages: reading arguments, checking the resource's type,
  // looking up an id, and the native side. Two rows build the expected text from the real id of
  // `item`, as the message quotes it. "Ctrl+Shift" fails because it has modifiers but no key.
  const Row rows[] = {
      {"new", {{"kind", "Tray"}}, "unknown menu item kind `Tray`"},
      {"new", nlohmann::json::object(), invalid_args("kind", "new", "command new missing required key kind")},
      {"new", {{"kind", "MenuItem"}, {"options", {{"accelerator", "Ctrl+Shift"}}}}, "invalid accelerator `Ctrl+Shift`"},
      {"new", {{"kind", "MenuItem"}, {"handler", "nope"}}, invalid_args("handler", "new", "invalid channel string")},
      {"append",
       {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {{menu[0], "Menu"}}}},
       "a menu can only be added as a submenu"},
      {"append",
       {{"rid", item[0]}, {"kind", "MenuItem"}, {"items", {{menu[0], "Menu"}}}},
       "the resource id " + std::to_string(item[0].get<std::uint32_t>()) + " is not a menu or submenu"},
      {"is_checked",
       {{"rid", item[0]}, {"kind", "MenuItem"}},
       "the resource id " + std::to_string(item[0].get<std::uint32_t>()) + " is not a check item"},
      {"set_accelerator",
       {{"rid", item[0]}, {"kind", "MenuItem"}, {"accelerator", "Hyper+K"}},
       "invalid accelerator `Hyper+K`"},
      {"set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", 999}}, "The resource id 999 is invalid."},
      {"popup", {{"rid", menu[0]}, {"kind", "Menu"}, {"window", "other"}}, "window not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.payload.dump());
    // Calls the harness directly, since `ok` would record a failure for a refused command.
    const auto reply = harness.call("plugin:menu|" + row.command, row.payload);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), row.error);
  }
}

TEST_F(MenuServiceTest, SubmenusCannotHoldThemselves) {
  const auto outer = ok("new", {{"kind", "Submenu"}, {"options", {{"text", "Outer"}}}});
  // Inner already holds outer at this point. Appending inner to outer would then close the loop
  // outer, inner, outer, so the check has to look at what inner contains and not just compare the
  // two ids.
  const auto inner =
      ok("new", {{"kind", "Submenu"}, {"options", {{"text", "Inner"}, {"items", {{outer[0], "Submenu"}}}}}});
  const auto reply =
      harness.call("plugin:menu|append", {{"rid", outer[0]}, {"kind", "Submenu"}, {"items", {{inner[0], "Submenu"}}}});
  EXPECT_EQ(reply.error(), "a menu cannot hold itself");
}

TEST_F(MenuServiceTest, PopupShowsTheMenuAndReportsTheChoice) {
  const auto menu = ok("new", {{"kind", "Menu"}});
  // The handler is a channel string, the form that RejectsBadInput shows "nope" failing to match.
  // The check item below gets no handler, so the two cover both cases.
  const auto item =
      ok("new", {{"kind", "MenuItem"}, {"options", {{"id", "open"}, {"text", "Open"}}}, {"handler", "__CHANNEL__:9"}});
  const auto check = ok("new", {{"kind", "Check"}, {"options", {{"id", "pin"}, {"text", "Pin"}}}});
  ok("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {{item[0], "MenuItem"}, {check[0], "Check"}}}});
  // The payload names no window, and the popup is expected on "main". The fractional y of 20.5
  // shows that logical positions are not rounded to whole pixels.
  EXPECT_TRUE(
      ok("popup", {{"rid", menu[0]}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 10}, {"y", 20.5}}}}}}).is_null());
  ASSERT_EQ(native->popups.size(), 1U);
  // A reference into the vector, valid only while no further popup is recorded, as `push_back` may
  // move the elements.
  const auto& shown = native->popups[0];
  EXPECT_EQ(shown.window, "main");
  ASSERT_TRUE(shown.position);
  EXPECT_TRUE(shown.position->logical);
  EXPECT_EQ(shown.position->y, 20.5);
  ASSERT_EQ(shown.items.size(), 2U);
  EXPECT_EQ(shown.items[0].text, "Open");
  EXPECT_EQ(shown.items[1].kind, NativeMenuItem::Kind::check);

  // Drops the scripts evaluated so far, so that the count of one below can come only from the
  // activation.
  harness.views->clear();
  shown.activate("open");
  // The event pairs the window the popup was shown in with the id of the chosen item, not its
  // text.
  EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"main", "open"}}));
  // The item's own channel hears of it too.
  ASSERT_EQ(harness.views->evaluated().size(), 1U);
  EXPECT_NE(harness.views->scripts()[0].find("open"), std::string::npos);

  // The check item was created without `checked`, yet reads as true afterwards: the service itself
  // flips the state when the item is chosen.
  shown.activate("pin");
  EXPECT_EQ(ok("is_checked", {{"rid", check[0]}, {"kind", "Check"}}), true);
}

TEST_F(MenuServiceTest, WindowMenuFollowsChangesAndAnswersThePreviousOne) {
  const auto first = ok("create_default", nlohmann::json::object());
  // The answer is the menu that was replaced; null means the window had none before.
  EXPECT_TRUE(ok("set_as_window_menu", {{"rid", first[0]}, {"kind", "Menu"}}).is_null());
  ASSERT_TRUE(native->bars.contains("main"));
  // A reference to the live record. Setting the second menu below overwrites its content, so the
  // default menu has to be checked before that.
  const auto& defaults = native->bars["main"].items;
  ASSERT_EQ(defaults.size(), 5U);
  EXPECT_EQ(defaults[1].text, "Edit");
  EXPECT_EQ(defaults[1].children[2].kind, NativeMenuItem::Kind::separator);
  EXPECT_EQ(defaults[1].children[7].text, "Select All");
  EXPECT_EQ(defaults[1].children[7].predefined, PredefinedItem::select_all);
  // The name in this label comes from the AboutInfo passed in SetUp.
  EXPECT_EQ(defaults[4].children[0].text, "About Quillbox");

  const auto second = ok("new", {{"kind", "Menu"}, {"options", {{"items", {{{"id", "a"}, {"text", "A"}}}}}}});
  // This time a menu was set, so the answer starts with the first menu's resource id.
  EXPECT_EQ(ok("set_as_window_menu", {{"rid", second[0]}, {"kind", "Menu"}})[0], first[0]);
  // The item was created inline and its resource id was never returned, so it is looked up by its
  // id within the menu.
  const auto a = ok("get", {{"rid", second[0]}, {"kind", "Menu"}, {"id", "a"}});
  // Changes the item, not the menu; the service must find the window whose bar shows it and send
  // the bar again.
  ok("set_text", {{"rid", a[0]}, {"kind", "MenuItem"}, {"text", "Renamed"}});
  EXPECT_EQ(native->bars["main"].items[0].text, "Renamed");

  for (const char* command : {"set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(ok(command, {{"rid", second[0]}, {"kind", "Menu"}}).is_null());
  }
}

TEST_F(MenuServiceTest, PredefinedItemsCarryTheirActionAndShortcut) {
  // Six entries go in and five come out. Because Hide is dropped, the later indices shift by one:
  // Quit is at 1 and the separator at 2.
  const auto items =
      popup_of({{{"item", "Copy"}},
                {{"item", "Hide"}},  // macOS only: left out
                {{"item", "Quit"}, {"text", "Exit"}},
                {{"item", "Separator"}},
                {{"item", {{"About", nullptr}}}},
                {{"item", {{"About", {{"name", "Notes"}, {"version", "2.0"}, {"authors", {"A", "B"}}}}}}}});
  ASSERT_EQ(items.size(), 5U);
  EXPECT_EQ(items[0].predefined, PredefinedItem::copy);
  EXPECT_EQ(items[0].text, "Copy");
  // The web view handles its own editing keys: the shortcut is only written beside the item.
  EXPECT_EQ(items[0].accelerator, "Ctrl+C");
  EXPECT_TRUE(items[0].accelerator_shown_only);
  EXPECT_EQ(items[1].predefined, PredefinedItem::quit);
  EXPECT_EQ(items[1].text, "Exit");
  EXPECT_EQ(items[1].accelerator, "Ctrl+Q");
  // Unlike Copy, Quit has a shortcut that the native menu must act on itself. Its custom text
  // "Exit" leaves that shortcut unchanged.
  EXPECT_FALSE(items[1].accelerator_shown_only);
  EXPECT_EQ(items[2].kind, NativeMenuItem::Kind::separator);
  // A separator is fully described by its kind, so it carries no predefined action although it was
  // created by a predefined name.
  EXPECT_FALSE(items[2].predefined);
  // About with null falls back to the application's own details, while the next item's object
  // supplies its own name, version and authors.
  EXPECT_EQ(items[3].text, "About Quillbox");
  EXPECT_EQ(items[3].about.version, "1.0.1");
  EXPECT_EQ(items[4].text, "About Notes");
  EXPECT_EQ(items[4].about, (AboutInfo{.name = "Notes",
                                       .version = "2.0",
                                       .copyright = {},
                                       .comments = {},
                                       .license = {},
                                       .website = {},
                                       .authors = {"A", "B"}}));

  // Copy takes no details, so an object around it is refused, whereas About accepts one but needs
  // `version` to be a string. A plain number is no item at all.
  const Refused rows[] = {
      {{{"item", "Frobnicate"}}, "unknown predefined menu item `Frobnicate`"},
      {{{"item", {{"Copy", {{"name", "x"}}}}}}, "invalid predefined menu item"},
      {{{"item", {{"About", {{"version", 2}}}}}}, "invalid menu option `version`: "},
      {{{"item", 7}}, "invalid predefined menu item"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.options.dump());
    const auto reply = harness.call("plugin:menu|new", {{"kind", "Predefined"}, {"options", row.options}});
    EXPECT_FALSE(reply.ok);
    // `substr` stops at the end of a shorter string without throwing, so an error shorter than
    // expected fails the comparison cleanly.
    EXPECT_EQ(reply.error().substr(0, row.error.size()), row.error);
  }
}

TEST_F(MenuServiceTest, IconsComeFromImagesPixelsOrBytes) {
  // Two pixels in one row, four bytes each: 2 * 1 * 4 = 8 values, red then blue. The answer is
  // used below as the icon's image id.
  const auto image = ok("plugin:image|new", {{"rgba", {255, 0, 0, 255, 0, 0, 255, 255}}, {"width", 2}, {"height", 1}});
  const auto item = ok("new", {{"kind", "Icon"}, {"options", {{"id", "red"}, {"text", "Red"}, {"icon", image}}}});
  const auto menu = ok("new", {{"kind", "Menu"}, {"options", {{"items", {{item[0], "Icon"}}}}}});
  ok("set_as_window_menu", {{"rid", menu[0]}, {"kind", "Menu"}});
  // `at` throws if the bar has no items, and the ASSERT stops the test before the empty optional
  // would be dereferenced.
  ASSERT_TRUE(native->bars["main"].items.at(0).icon);
  EXPECT_EQ(native->bars["main"].items[0].icon->width, 2U);

  // Raw pixels replace it, and the window's bar follows.
  ok("set_icon", {{"rid", item[0]},
                  {"kind", "Icon"},
                  {"icon", {{"rgba", std::vector<int>(3 * 3 * 4, 9)}, {"width", 3}, {"height", 3}}}});
  ASSERT_TRUE(native->bars["main"].items[0].icon);
  EXPECT_EQ(native->bars["main"].items[0].icon->height, 3U);
  EXPECT_EQ(native->bars["main"].items[0].icon->rgba[0], 9);
  // Null takes the icon away, and the bar is sent again without it.
  ok("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", nullptr}});
  EXPECT_FALSE(native->bars["main"].items[0].icon);

  // Here `options` holds the icon value itself. The first row has 3 bytes where 1 * 1 * 4 = 4 are
  // needed; the second is a plain list of numbers, taken as the bytes of an encoded image; the
  // third is of a type no icon form uses.
  const Refused rows[] = {
      {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "the RGBA data holds 3 bytes, but a 1x1 image needs 4"},
      {{1, 2, 3}, "failed to decode image: "},
      {true, "invalid menu icon: expected an image resource id, bytes, a path or RGBA pixels"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.options.dump());
    const auto reply =
        harness.call("plugin:menu|set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", row.options}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error().substr(0, row.error.size()), row.error);
  }
}

TEST(MenuAccelerator, ParsesThePageSpelling) {
  struct Row {
    std::string text;
    std::string gtk;
    std::string display;
    std::uint16_t virtual_key;
  };
  // One spelling gives three results. In "Ctrl++" the first plus separates and the second is the
  // key. Letters keep lower case for GTK but are shown in upper case, and their Windows key code
  // equals the capital letter. Function keys count up from 0x70 for F1, so F4 is 0x73 and F24 is
  // 0x87.
  const Row rows[] = {
      {"CmdOrCtrl+Shift+k", "<Control><Shift>k", "Ctrl+Shift+K", 'K'},
      {"Alt+F4", "<Alt>F4", "Alt+F4", 0x73},
      {"Ctrl++", "<Control>plus", "Ctrl+Plus", 0xBB},
      {"Super+Enter", "<Super>Return", "Win+Enter", 0x0D},
      {"Delete", "Delete", "Delete", 0x2E},
      {"Ctrl+7", "<Control>7", "Ctrl+7", '7'},
      {"F24", "F24", "F24", 0x87},
      {"Ctrl+PageDown", "<Control>Page_Down", "Ctrl+Pagedown", 0x22},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto parsed = parse_accelerator(row.text);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(gtk_accelerator_text(*parsed), row.gtk);
    EXPECT_EQ(display_accelerator_text(*parsed), row.display);
    EXPECT_EQ(windows_virtual_key(*parsed), row.virtual_key);
  }
  // In order: nothing at all, a separator with no key after it, a modifier alone, two keys, a
  // function key past F24, and an unknown name where the key belongs.
  for (const char* bad : {"", "Ctrl+", "Ctrl", "K+L", "F25", "Ctrl+Hyper"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_accelerator(bad));
  }
}

}  // namespace
}  // namespace quillbox::app::services
