// SPDX-License-Identifier: MIT
#pragma once
// The update service's settings: the "updater" entry of the service settings, read when the
// service is initialised. A failed reading fails that initialisation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "base/url/url.hpp"
#include "update/installer_arguments.hpp"

namespace quillbox::app {

using update::WindowsInstallMode;

struct UpdaterWindowsSettings {
  WindowsInstallMode install_mode = WindowsInstallMode::passive;
  std::vector<std::string> installer_args;
  friend bool operator==(const UpdaterWindowsSettings&, const UpdaterWindowsSettings&) = default;
};

struct UpdaterSettings {
  std::vector<base::Url> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  std::optional<UpdaterWindowsSettings> windows;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;

  // "passive" when the settings have no Windows section.
  WindowsInstallMode install_mode() const noexcept {
    return windows ? windows->install_mode : WindowsInstallMode::passive;
  }
};

inline constexpr std::string_view insecure_endpoint_text =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Reads the settings from a JSON value. Keys are camelCase, each also accepted in kebab-case
// ("installMode" / "install-mode"); unknown keys are ignored. Fails with the JSON reader's
// texts: "missing field `pubkey`", "duplicate field `<key>`" (also for a key and its alias
// together), "invalid type: <found>, expected <what>", "unknown variant ...". Every endpoint
// must use https unless dangerousInsecureTransportProtocol is true, else insecure_endpoint_text.
// Thread: any.
result<UpdaterSettings> read_updater_settings(const nlohmann::json& value);

// The same from JSON text, where a key written twice in one object is seen (a parsed value
// keeps only one of them): "duplicate field `<key>`". Malformed text fails with the strict
// JSON parser's message.
result<UpdaterSettings> read_updater_settings_text(std::string_view text);

}  // namespace quillbox::app
