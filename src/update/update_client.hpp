// SPDX-License-Identifier: MIT
#pragma once
// The update client: built from the application's settings, it asks the update server whether a
// newer release exists.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/http/http_client.hpp"
#include "base/semver.hpp"
#include "base/url/url.hpp"
#include "update/update_error.hpp"
#include "update/update_info.hpp"
#include "update/update_target.hpp"
#include "update/updater_host.hpp"

namespace quillbox::update {

// Per-check changes made by a page command; the start-up routine uses none.
struct UpdateCheckOptions {
  // Set in order; a later pair with the same name replaces an earlier one.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;       // a URL, used for every scheme
  std::optional<std::string> target;      // replaces the operating-system word and is the only key looked up
  bool allow_downgrades = false;          // offer any release that differs from the running one
  HttpClientFactory http_client_factory;  // tests only; empty: the platform's client
};

// Built once per use and owned by its caller. Thread: one task at a time.
class UpdateClient {
 public:
  // Fails with no_endpoints, insecure_endpoint (an http endpoint without the insecure-transport
  // setting), unsupported_architecture, io (no executable path), no_executable_folder; with page
  // options also http_protocol (bad header), url_syntax (bad proxy).
  static UpdateResult<UpdateClient> build(const std::shared_ptr<UpdaterHost>& host,
                                          const UpdateCheckOptions& options = {});

  // Asks the endpoints in order for the release manifest. Nothing when the server lists no newer
  // release (or answers 204); the found update otherwise. Blocks on the network.
  UpdateResult<std::optional<UpdateInfo>> check() const;

  const std::vector<base::Url>& endpoints() const noexcept { return m_endpoints; }
  const base::SemVer& current_version() const noexcept { return m_current_version; }
  const UpdateRequestSettings& request_settings() const noexcept { return m_settings; }
  const std::optional<std::string>& custom_target() const noexcept { return m_custom_target; }

 private:
  UpdateClient() = default;

  std::vector<base::Url> m_endpoints;
  base::SemVer m_current_version;
  std::string m_os_word;
  std::string m_arch_word;
  BundleType m_bundle_type = BundleType::none;
  std::optional<std::string> m_custom_target;
  bool m_allow_downgrades = false;
  UpdateRequestSettings m_settings;
};

}  // namespace quillbox::update
