// SPDX-License-Identifier: MIT
#pragma once
// The compiled-in application context: configuration, product record, default icon and the
// permission data. Built once at start-up, then shared read-only (no locks needed).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_config.hpp"
#include "app/permission_manifest.hpp"
#include "app/product_info.hpp"
#include "app/window_icon.hpp"
#include "base/result.hpp"
#include "bridge/command/resolved_grant.hpp"

namespace quillbox::app {

// Page assets by path; this program has none, every page comes from the network.
using PageAssets = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

struct AppContext {
  AppConfig config;
  ProductInfo product;
  RgbaImage default_window_icon;
  std::optional<RgbaImage> tray_icon;
  PageAssets page_assets;
  PermissionCatalogue permission_catalogue;
  bridge::ResolvedGrant grant;
};

// The build settings that the context is made from. compiled_context_inputs() returns those
// this executable was built with; tests pass their own.
struct ContextInputs {
  std::string_view identifier;
  std::string_view frontend_url;  // also the development address and the window's url
  std::vector<std::string_view> update_endpoints;
  std::string_view updater_pubkey;
  bool updater_insecure_transport = false;
  std::string_view version = "1.0.1";
};

inline constexpr std::string_view product_name = "Quillbox";

// The build settings of this executable (each executable links its own copy; see
// cmake/compiled_inputs.cmake). Thread: any.
ContextInputs compiled_context_inputs();

// Fills every record. Fails when an address is not a valid URL or the version is not a
// Semantic Versioning 2.0 version; start-up treats that as fatal.
// Thread: any (start-up runs it on the context worker thread).
result<AppContext> build_context(const ContextInputs& inputs);
result<AppContext> build_context();

}  // namespace quillbox::app
