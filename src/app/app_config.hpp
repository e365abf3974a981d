// SPDX-License-Identifier: MIT
#pragma once
// The compiled-in configuration record. There is no configuration file: build_context fills
// it from constants and build settings, and it is read-only afterwards.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/window_settings.hpp"
#include "base/url/url.hpp"

namespace quillbox::app {

// How the Windows web runtime reaches the user's machine when installers are built.
enum class WebRuntimeInstallMode {
  skip,
  download_bootstrapper,
  embed_bootstrapper,
  offline_installer,
  fixed_runtime,
};

struct WebRuntimeInstall {
  WebRuntimeInstallMode mode = WebRuntimeInstallMode::download_bootstrapper;
  bool silent = true;              // bootstrapper and offline modes only
  std::string fixed_runtime_path;  // fixed_runtime only, relative to the executable's folder
  friend bool operator==(const WebRuntimeInstall&, const WebRuntimeInstall&) = default;
};

// brownfield: the page talks to the host directly; isolation: through an isolation frame.
enum class AppPattern { brownfield, isolation };

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;  // glob patterns of readable files
  friend bool operator==(const AssetProtocol&, const AssetProtocol&) = default;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool disable_asset_csp_modification = false;
  AssetProtocol asset_protocol;
  AppPattern pattern = AppPattern::brownfield;
  std::vector<std::string> capabilities;  // empty: the compiled-in grant applies
  std::map<std::string, std::string, std::less<>> extra_response_headers;
};

struct TrayIconSettings {
  std::string id;
  std::string icon_path;
  std::optional<std::string> tooltip;
};

struct AppConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  std::string identifier;  // names the per-user data folders
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray_icon;
  bool with_global_bridge_object = false;
  bool macos_private_api = false;
  bool linux_app_id = false;
  base::Url frontend_url;  // decides which pages count as local content
  std::optional<base::Url> dev_url;
  std::vector<std::string> build_commands;
  std::vector<std::string> features;
  std::vector<std::string> watched_folders;
  std::vector<std::string> bundle_icons;
  WebRuntimeInstall web_runtime_install;
  // Settings handed to each registered service at its initialisation, by service name.
  std::map<std::string, nlohmann::json, std::less<>> service_settings;
};

}  // namespace quillbox::app
