// SPDX-License-Identifier: MIT
#pragma once
// The "app" service: what the program says about itself, and page listeners for
// application events.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/command/command_invocation.hpp"
#include "bridge/service.hpp"

namespace quillbox::app::services {

inline constexpr std::string_view app_service_name = "app";

struct AppInfo {
  std::string name;        // product name
  std::string version;     // product version
  std::string identifier;  // application identifier
  // The installer kind this build was packaged into ("nsis", "msi", ...); none when the
  // executable's marker records none.
  std::optional<std::string> bundle_type;
  std::string shell_version;  // the version of the shell itself
  bool supports_multiple_windows = true;
};

class AppService final : public bridge::Service {
 public:
  explicit AppService(AppInfo info);
  std::string_view name() const override { return app_service_name; }
  // Answers before returning: name, version, identifier, bundle_type, quillbox_version,
  // supports_multiple_windows, register_listener, remove_listener. Thread: UI.
  bool handle(bridge::CommandInvocation& invocation) override;

  // Sends `payload` to every page listener of `event`; a listener whose page is gone is
  // dropped. Thread: any.
  void notify(std::string_view event, const nlohmann::json& payload);
  std::size_t listener_count(std::string_view event) const;

 private:
  result<nlohmann::json> register_listener(const bridge::CommandInvocation& invocation);
  result<nlohmann::json> remove_listener(const bridge::CommandInvocation& invocation);

  AppInfo m_info;
  mutable std::mutex m_mutex;
  // Per event, the channels of the registered page listeners by channel id.
  std::map<std::string, std::map<std::uint32_t, bridge::Channel>, std::less<>> m_listeners;
};

}  // namespace quillbox::app::services
