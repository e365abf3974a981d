// SPDX-License-Identifier: MIT
#include "app/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/updater_settings.hpp"

namespace quillbox::app {
namespace {

using nlohmann::json;

const ContextInputs test_inputs{
    .identifier = "example.maker.quillbox",
    .frontend_url = "https://maker.example/",
    .update_endpoints = {"https://maker.example/downloads/latest.json"},
    .updater_pubkey = "cHVia2V5",
    .updater_insecure_transport = false,
};

// Throws on failure so that tests can use the context directly; the value is moved out of the
// result, not copied.
AppContext build(const ContextInputs& inputs = test_inputs) {
  auto context = build_context(inputs);
  if (!context) throw std::runtime_error(context.error().text);
  return std::move(context).value();
}

TEST(BuildContext, CompiledSettingsBuild) {
  auto context = build_context();
  ASSERT_TRUE(context.has_value()) << context.error().text;
  EXPECT_EQ(context->config.windows.size(), 1u);
}

TEST(BuildContext, ProductInfo) {
  const AppContext context = build();
  EXPECT_EQ(context.product.name, "Quillbox");
  EXPECT_EQ(context.product.version.to_string(), "1.0.1");
  // Comparing the whole struct also requires the last two text fields to be empty. The extra
  // parentheses protect the commas in the braces from the macro.
  EXPECT_EQ(context.product.version, (base::SemVer{1, 0, 1, "", ""}));
  EXPECT_EQ(context.product.authors, "you");
  EXPECT_FALSE(context.product.description.empty());
  // The description has to stay on a single line.
  EXPECT_EQ(context.product.description.find('\n'), std::string::npos);
  EXPECT_EQ(context.product.package_name, "quillbox");
}

TEST(BuildContext, AppConfigValues) {
  const AppContext context = build();
  const AppConfig& config = context.config;
  EXPECT_EQ(config.product_name, "Quillbox");
  EXPECT_EQ(config.main_binary_name, std::nullopt);
  EXPECT_EQ(config.version, "1.0.1");
  EXPECT_EQ(config.identifier, "example.maker.quillbox");
  EXPECT_FALSE(config.tray_icon.has_value());
  EXPECT_FALSE(config.with_global_bridge_object);
  EXPECT_FALSE(config.macos_private_api);
  EXPECT_FALSE(config.linux_app_id);
  EXPECT_EQ(config.frontend_url.href(), "https://maker.example/");
  ASSERT_TRUE(config.dev_url.has_value());
  EXPECT_EQ(config.dev_url->href(), "https://maker.example/");
  EXPECT_TRUE(config.build_commands.empty());
  EXPECT_TRUE(config.features.empty());
  EXPECT_TRUE(config.watched_folders.empty());
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_NE(config.web_runtime_install.mode, WebRuntimeInstallMode::fixed_runtime);
  EXPECT_NE(config.web_runtime_install.mode, WebRuntimeInstallMode::skip);
  EXPECT_TRUE(config.web_runtime_install.silent);

  const SecuritySettings& security = config.security;
  EXPECT_EQ(security.content_security_policy, std::nullopt);
  EXPECT_EQ(security.dev_content_security_policy, std::nullopt);
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_FALSE(security.disable_asset_csp_modification);
  EXPECT_FALSE(security.asset_protocol.enabled);
  EXPECT_TRUE(security.asset_protocol.scope.empty());
  EXPECT_EQ(security.pattern, AppPattern::brownfield);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_TRUE(security.extra_response_headers.empty());
}

TEST(BuildContext, UpdaterServiceSettings) {
  const AppContext context = build();
  // The updater is the only service with settings; giving another service an entry means raising
  // this count.
  ASSERT_EQ(context.config.service_settings.size(), 1u);
  // Compared as a whole, so an extra key fails too: with the insecure flag off,
  // "dangerousInsecureTransportProtocol" must be absent, not false. In these braces a list of
  // pairs that start with a string becomes an object, while the single address stays a one-element
  // array.
  const json expected = {
      {"endpoints", {"https://maker.example/downloads/latest.json"}},
      {"pubkey", "cHVia2V5"},
      {"windows", {{"installMode", "passive"}}},
  };
  EXPECT_EQ(context.config.service_settings.at("updater"), expected);

  ContextInputs insecure = test_inputs;
  insecure.update_endpoints = {"http://127.0.0.1:8080/latest.json"};
  // Set together with the plain http endpoint; this flag is what should make the extra key appear
  // in the entry.
  insecure.updater_insecure_transport = true;
  const AppContext insecure_context = build(insecure);
  // Refers into insecure_context, which therefore has to be a named variable and not a temporary.
  const json& updater = insecure_context.config.service_settings.at("updater");
  EXPECT_EQ(updater.at("dangerousInsecureTransportProtocol"), true);
  EXPECT_EQ(updater.at("endpoints"), json::array({"http://127.0.0.1:8080/latest.json"}));
}

TEST(BuildContext, CompiledUpdaterSettingsAreReadable) {
  auto context = build_context();
  ASSERT_TRUE(context.has_value()) << context.error().text;
  const json& updater = context->config.service_settings.at("updater");
  // Pins only the length of the compiled key, so a replacement of another length needs a new
  // number here.
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
  // Passes the entry written by build_context() to the settings reader, so the two must agree on
  // key names and value types.
  auto settings = read_updater_settings(updater);
  ASSERT_TRUE(settings.has_value()) << settings.error().text;
  // Compared with the compiled inputs, not a fixed number, so adding an endpoint there does not
  // break the test.
  EXPECT_EQ(settings->endpoints.size(), compiled_context_inputs().update_endpoints.size());
  EXPECT_EQ(settings->install_mode(), WindowsInstallMode::passive);
}

TEST(BuildContext, AssetsTrayAndIcon) {
  const AppContext context = build();
  EXPECT_TRUE(context.page_assets.empty());
  EXPECT_FALSE(context.tray_icon.has_value());
  const RgbaImage& icon = context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels of 4 bytes make 4096. This has to be an ASSERT because the loop below indexes
  // the buffer.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  std::size_t distinct_colours = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    // The fourth byte of a pixel is its alpha, so the icon must be fully opaque. The message turns
    // the byte offset into a pixel number: offset 132 is pixel 33.
    ASSERT_EQ(icon.rgba[i + 3], 0xff) << "pixel " << i / 4;
    // Compares the three colour bytes with those of the first pixel and counts the pixels that
    // differ, so two pixels of the same other colour add two.
    if (i > 0 && !std::equal(&icon.rgba[i], &icon.rgba[i + 3], &icon.rgba[0])) ++distinct_colours;
  }
  EXPECT_GT(distinct_colours, 0u) << "the icon draws something on its field";
}

TEST(BuildContext, PermissionDataIsResolved) {
  const AppContext context = build();
  EXPECT_EQ(context.permission_catalogue.size(), 12u);
  EXPECT_FALSE(context.permission_catalogue.contains("__app-acl__"));
  EXPECT_EQ(context.grant.allowed.size(), 99u);  // the default sets and destroying its own window
}

TEST(BuildContext, InvalidAddressOrVersionFails) {
  ContextInputs bad_url = test_inputs;
  bad_url.frontend_url = "not a url";
  auto context = build_context(bad_url);
  ASSERT_FALSE(context.has_value());
  // The error must quote the rejected input, so that the reader can see which setting was wrong.
  EXPECT_NE(context.error().text.find("not a url"), std::string::npos) << context.error().text;

  ContextInputs bad_version = test_inputs;
  // Two numbers only, while a semantic version needs three.
  bad_version.version = "1.0";
  context = build_context(bad_version);
  ASSERT_FALSE(context.has_value());
  EXPECT_NE(context.error().text.find("1.0"), std::string::npos) << context.error().text;
}

// Settings that this program sets away from a plain window's defaults.
TEST(WindowSettingsTest, MainWindowOverridesTheDefaults) {
  const AppContext context = build();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowSettings& main = context.config.windows.front();
  // A default-constructed window is the baseline. Its own values are pinned first, so a changed
  // default shows up here and not just as a difference from the main window.
  const WindowSettings plain;
  EXPECT_EQ(plain.width, 800);
  EXPECT_EQ(plain.height, 600);
  EXPECT_FALSE(plain.center);
  EXPECT_FALSE(plain.min_width.has_value());

  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url.kind, WindowUrl::Kind::external);
  ASSERT_TRUE(main.url.external.has_value());
  EXPECT_EQ(*main.url.external, context.config.frontend_url);
  EXPECT_EQ(main.title, "Quillbox");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 820);
  EXPECT_EQ(main.min_width, 1024);
  EXPECT_EQ(main.min_height, 700);
  EXPECT_TRUE(main.center);

  // Everything else keeps the default.
  json main_json = to_json(main);
  json plain_json = to_json(plain);
  // Each listed setting must differ from the default and is then removed from both objects, so the
  // final comparison covers just the settings that are not listed. A new override in the main
  // window has to be added to this list.
  for (const char* key : {"label", "url", "title", "width", "height", "minWidth", "minHeight", "center"}) {
    EXPECT_NE(main_json.at(key), plain_json.at(key)) << key;
    main_json.erase(key);
    plain_json.erase(key);
  }
  EXPECT_EQ(main_json, plain_json);
}

TEST(WindowSettingsTest, AllSixtyOneSettings) {
  // The context is a temporary that ends with this statement; `settings` is a separate object and
  // stays valid.
  const json settings = to_json(build().config.windows.front());
  // Settings without a value are expected as null, not left out. Numbers compare by value in this
  // JSON library, so 1280.0 would also match an integer 1280.
  const json expected = {
      {"label", "main"},
      {"create", true},
      {"url", "https://maker.example/"},
      {"userAgent", nullptr},
      {"dragDropEnabled", true},
      {"center", true},
      {"x", nullptr},
      {"y", nullptr},
      {"width", 1280.0},
      {"height", 820.0},
      {"minWidth", 1024.0},
      {"minHeight", 700.0},
      {"maxWidth", nullptr},
      {"maxHeight", nullptr},
      {"preventOverflow", nullptr},
      {"resizable", true},
      {"maximizable", true},
      {"minimizable", true},
      {"closable", true},
      {"title", "Quillbox"},
      {"fullscreen", false},
      {"focus", true},
      {"focusable", true},
      {"transparent", false},
      {"maximized", false},
      {"visible", true},
      {"decorations", true},
      {"alwaysOnBottom", false},
      {"alwaysOnTop", false},
      {"visibleOnAllWorkspaces", false},
      {"contentProtected", false},
      {"skipTaskbar", false},
      {"windowClassname", nullptr},
      {"theme", nullptr},
      {"titleBarStyle", "visible"},
      {"trafficLightPosition", nullptr},
      {"hiddenTitle", false},
      {"acceptFirstMouse", false},
      {"tabbingIdentifier", nullptr},
      {"additionalBrowserArgs", nullptr},
      {"shadow", true},
      {"windowEffects", nullptr},
      {"incognito", false},
      {"parent", nullptr},
      {"proxyUrl", nullptr},
      {"zoomHotkeysEnabled", false},
      {"browserExtensionsEnabled", false},
      {"useHttpsScheme", false},
      {"devtools", nullptr},
      {"backgroundColor", nullptr},
      {"backgroundThrottling", nullptr},
      {"javascriptDisabled", false},
      {"allowLinkPreview", true},
      {"disableInputAccessoryView", false},
      {"dataDirectory", nullptr},
      {"dataStoreIdentifier", nullptr},
      {"scrollBarStyle", "default"},
      {"activityName", nullptr},
      {"createdByActivityName", nullptr},
      {"requestedBySceneIdentifier", nullptr},
      {"generalAutofillEnabled", true},
  };
  // Checks the table itself: a key written twice would be stored once and bring the size below 61.
  ASSERT_EQ(expected.size(), 61u);
  // With equal sizes and every expected key found below, the output cannot hold an unexpected key.
  EXPECT_EQ(settings.size(), 61u);
  for (const auto& [key, value] : expected.items()) {
    SCOPED_TRACE(key);
    // Ends the test at a missing key, because at() on the next line would throw.
    ASSERT_TRUE(settings.contains(key));
    EXPECT_EQ(settings.at(key), value);
  }
}

TEST(WindowSettingsTest, OptionalValuesSerialise) {
  WindowSettings window;
  // Fills settings that are null or at their default in the main window, so their written form is
  // covered as well: the margin becomes an object, the colour an array and the enumerators
  // strings.
  window.prevent_overflow = OverflowMargin{10, 20};
  window.theme = Theme::dark;
  window.background_color = Rgba{1, 2, 3, 4};
  window.scroll_bar_style = ScrollBarStyle::fluent_overlay;
  const json out = to_json(window);
  EXPECT_EQ(out.at("preventOverflow"), (json{{"width", 10.0}, {"height", 20.0}}));
  EXPECT_EQ(out.at("theme"), "dark");
  EXPECT_EQ(out.at("backgroundColor"), json::array({1, 2, 3, 4}));
  EXPECT_EQ(out.at("scrollBarStyle"), "fluentOverlay");
  // The address was not set above, so this is the default one.
  EXPECT_EQ(out.at("url"), "index.html");
}

}  // namespace
}  // namespace quillbox::app
