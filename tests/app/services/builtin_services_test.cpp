// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/services/builtin_services.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::ServiceHarness;

// Builds the whole set of built-in services over a window system that has no windows, monitors or
// pointer, and sends commands through the harness to each of several services. The empty window
// system makes lookups fail in a known way, so the errors show which service answered. Work posted
// to the UI thread or spawned runs inline, so each reply is ready when the call returns.
class NoWindows final : public host::WindowSystem {
 public:
  std::vector<std::string> window_labels() const override { return {}; }
  host::WindowView* find_window(std::string_view) override { return nullptr; }
  std::vector<host::MonitorInfo> monitors() const override { return {}; }
  std::optional<host::MonitorInfo> primary_monitor() const override { return std::nullopt; }
  result<host::PhysicalPosition> cursor_position() const override { return fail("no pointer device"); }
};

TEST(BuiltinServices, RegisteredInOrderWithoutTray) {
  ServiceHarness harness;
  auto services = make_builtin_services(BuiltinServicesOptions{
      .port = harness.views,
      .app = AppInfo{.name = "Quillbox",
                     .version = "1.0.1",
                     .identifier = "com.example.quillbox",
                     .bundle_type = std::nullopt,
                     .shell_version = std::string(shell_version()),
                     .supports_multiple_windows = true},
      .windows = std::make_shared<NoWindows>(),
      .menus = nullptr,
      .post_to_ui = [](std::function<void()> task) -> result<void> {
        task();
        return {};
      },
      .folders = system_folder_lookup(),
      .spawn = [](std::function<void()> task) { task(); },
  });
  for (auto& service : services.ordered) harness.add(service);
  // The dispatcher adds its own channel-fetch service; the built-in ones follow in order.
  auto names = harness.registry->names();
  // names() returned its own list, so erasing here leaves the registry untouched.
  std::erase(names, "__BRIDGE_CHANNEL__");
  EXPECT_EQ(names,
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image", "menu"}));

  // Granted, but no service carries it.
  EXPECT_EQ(harness.call("plugin:tray|new", {{"options", nlohmann::json::object()}}).error(), "plugin tray not found");
  EXPECT_EQ(harness.call("plugin:app|quillbox_version").value, "1.0.1");
  EXPECT_EQ(harness.call("plugin:path|join", {{"paths", {"a", "b"}}}).value,
            native_path_style() == PathStyle::posix ? "a/b" : "a\\b");
  EXPECT_EQ(harness.call("plugin:window|title", {{"label", "main"}}).error(), "window not found");
  // The id is looked up before the menu backend is needed, so a bad id is reported as such even
  // though no backend was given.
  EXPECT_EQ(harness.call("plugin:menu|popup", {{"rid", 1}, {"kind", "Menu"}}).error(), "The resource id 1 is invalid.");
  const auto menu = harness.call("plugin:menu|new", {{"kind", "Menu"}});
  ASSERT_TRUE(menu.ok);
  // With a valid id the call gets as far as the null menus option. The first element of the reply
  // to "new" is the resource id.
  EXPECT_EQ(harness.call("plugin:menu|popup", {{"rid", menu.value[0]}, {"kind", "Menu"}}).error(),
            "menus are not available");
  // Menus and images share the web view's table, and close frees either.
  EXPECT_TRUE(harness.call("plugin:resources|close", {{"rid", menu.value[0]}}).ok);
  // The table that the harness calls used is the same one that the builder hands back in
  // resources.
  EXPECT_EQ(services.resources->table("main")->size(), 0U);
}

}  // namespace
}  // namespace quillbox::app::services
