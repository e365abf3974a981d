// SPDX-License-Identifier: MIT
#pragma once
// A newer release found by a check, with everything needed to download and install it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/http/http_client.hpp"
#include "base/rfc3339.hpp"
#include "base/url/url.hpp"
#include "update/installer_arguments.hpp"

namespace quillbox::update {

// Makes the HTTP client for one request; the platform's client unless a test substitutes one.
using HttpClientFactory = std::function<quillbox::result<std::unique_ptr<base::HttpClient>, base::HttpError>()>;

// The largest package a download accepts: 1 GiB, several times any installer this program ships,
// and little enough that a hostile server cannot exhaust memory with it.
inline constexpr std::uint64_t default_max_package_bytes = std::uint64_t{1} << 30;

// The client's request and installer settings, copied into every found update so that the
// download and the hand-off need nothing else.
struct UpdateRequestSettings {
  std::string product_name;
  std::string pubkey;
  base::HttpHeaders headers;  // extra request headers, in order
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;  // one proxy URL for every scheme
  bool no_proxy = false;             // connect directly, whatever the environment says
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  // The insecure-transport setting: also lets an https request be redirected to http.
  bool insecure_transport = false;
  std::uint64_t max_package_bytes = default_max_package_bytes;
  WindowsInstallMode install_mode = WindowsInstallMode::passive;
  std::vector<std::string> installer_args;
  std::vector<std::string> process_args;  // program path first
  std::filesystem::path executable_folder;
  std::function<void()> exit_hook;        // the application's exit clean-up; may be empty
  HttpClientFactory http_client_factory;  // empty: the platform's client
};

struct UpdateInfo {
  std::string version;          // the release, in Semantic Versioning form
  std::string current_version;  // the running program's
  std::optional<base::DateTime> date;
  std::optional<std::string> notes;
  std::string target;  // the operating-system word or the custom target
  base::Url download_url;
  std::string signature;  // base64 of the minisign signature file
  nlohmann::json raw_json;
  UpdateRequestSettings settings;
};

}  // namespace quillbox::update
