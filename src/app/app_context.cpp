// SPDX-License-Identifier: MIT
#include "app/app_context.hpp"

#include <utility>

#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"

namespace quillbox::app {
namespace {

// Turns the build inputs into one complete AppContext, or into the first error met on the way.
// Addresses are parsed first, then the version, then the permission grant is resolved, and only
// when all have succeeded are the gathered values moved into the result, so a caller gets no
// half-filled context. The updater settings travel as JSON under a service name, which is how the
// service initialisers and the updater host find them later.
result<base::Url> parse_address(std::string_view what, std::string_view text) {
  auto url = base::Url::parse(text);
  if (!url) {
    // `what` tells the callers apart: a rejected text "abc" for the frontend gives: the frontend
    // address "abc" is not a valid URL, then the parser's reason.
    return fail("the " + std::string(what) + " \"" + std::string(text) + "\" is not a valid URL: " + url.error().text);
  }
  return std::move(url).value();
}

WindowSettings main_window(const base::Url& frontend) {
  WindowSettings window;
  window.label = "main";
  window.url = WindowUrl::external_url(frontend);
  window.title = std::string(product_name);
  window.width = 1280;
  window.height = 820;
  window.min_width = 1024;
  window.min_height = 700;
  window.center = true;
  return window;
}

nlohmann::json updater_settings_json(const ContextInputs& inputs) {
  // Starting from an explicit array keeps an empty endpoint list as [], where a default JSON value
  // would stay null.
  nlohmann::json endpoints = nlohmann::json::array();
  for (std::string_view endpoint : inputs.update_endpoints) endpoints.push_back(std::string(endpoint));
  nlohmann::json updater = nlohmann::json::object();
  updater["endpoints"] = std::move(endpoints);
  updater["pubkey"] = std::string(inputs.updater_pubkey);
  // A nested pair that starts with a string makes nlohmann build the object
  // {"installMode":"passive"}, not an array.
  updater["windows"] = nlohmann::json{{"installMode", "passive"}};
  // Only local test builds serve updates over http; a release build never carries the key.
  if (inputs.updater_insecure_transport) updater["dangerousInsecureTransportProtocol"] = true;
  return updater;
}

}  // namespace

result<AppContext> build_context(const ContextInputs& inputs) {
  // Fields are gathered first because a URL exists only once parsed; the records are then
  // assembled in one piece.
  std::optional<std::string> name = std::string(product_name);
  // The config keeps the version as written, while the product record below gets the parsed form.
  // Both come from the same input.
  std::optional<std::string> version_text = std::string(inputs.version);
  // Copied into an owned string because the inputs are only views and the context may outlive the
  // text behind them.
  std::string identifier(inputs.identifier);

  auto frontend = parse_address("frontend address", inputs.frontend_url);
  if (!frontend) return unexpected(std::move(frontend).error());
  // The same text is parsed again for each owner, so the frontend and development URLs can each be
  // moved into the config, independent of the one used for the window.
  auto dev = parse_address("development address", inputs.frontend_url);
  if (!dev) return unexpected(std::move(dev).error());
  auto window_url = parse_address("window address", inputs.frontend_url);
  if (!window_url) return unexpected(std::move(window_url).error());
  std::vector<WindowSettings> windows;
  windows.push_back(main_window(*window_url));

  std::vector<std::string> bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                           "icons/icon.ico"};
  std::map<std::string, nlohmann::json, std::less<>> service_settings;
  // This key must stay equal to the name in updater_service() and to the lookup in
  // make_app_updater_host; a mismatch would make both treat the settings as absent.
  service_settings.emplace("updater", updater_settings_json(inputs));

  auto version = base::SemVer::parse(inputs.version);
  if (!version) {
    return fail("the version \"" + std::string(inputs.version) +
                "\" is not a Semantic Versioning 2.0 version: " + version.error().text);
  }
  ProductInfo product{
      .name = std::string(product_name),
      .version = std::move(version).value(),
      .authors = "you",
      .description = "Quillbox desktop shell for the zembrel PDF tool",
      .package_name = "quillbox",
  };

  PermissionCatalogue catalogue = build_permission_catalogue();
  // Resolve before the catalogue is moved into the context below. The client generator resolves
  // the same catalogue and capability, so a change to either also affects its output.
  auto grant = resolve_grant(catalogue, {main_window_capability()});
  if (!grant) return unexpected(std::move(grant).error());

  RgbaImage icon = default_window_icon();

  // Designated initialisers must follow the declaration order of AppContext and AppConfig, so a
  // new field belongs at the matching place here. The locals are moved from, and must not be read
  // afterwards.
  return AppContext{
      .config =
          AppConfig{
              .product_name = std::move(name),
              .main_binary_name = std::nullopt,
              .version = std::move(version_text),
              .identifier = std::move(identifier),
              .windows = std::move(windows),
              .security = SecuritySettings{},
              .tray_icon = std::nullopt,
              .with_global_bridge_object = false,
              .macos_private_api = false,
              .linux_app_id = false,
              .frontend_url = std::move(frontend).value(),
              .dev_url = std::move(dev).value(),
              .build_commands = {},
              .features = {},
              .watched_folders = {},
              .bundle_icons = std::move(bundle_icons),
              .web_runtime_install = WebRuntimeInstall{},
              .service_settings = std::move(service_settings),
          },
      .product = std::move(product),
      .default_window_icon = std::move(icon),
      .tray_icon = std::nullopt,
      .page_assets = {},
      .permission_catalogue = std::move(catalogue),
      .grant = std::move(grant).value(),
  };
}

result<AppContext> build_context() { return build_context(compiled_context_inputs()); }

}  // namespace quillbox::app
