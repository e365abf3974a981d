// SPDX-License-Identifier: MIT
#include "update/update_client.hpp"

#include <utility>

#include "base/json_reader.hpp"
#include "update/endpoint_url.hpp"
#include "update/release_manifest.hpp"
#include "update/update_http.hpp"
#include "update/version_policy.hpp"

namespace quillbox::update {
namespace {

// Turns host settings and per-check options into a client, then uses it to look for a newer
// release. Building validates everything first and gathers the request and installer settings into
// one structure. Checking walks the endpoints in order until one yields a readable manifest, picks
// the package for this platform, and only then compares versions. The found update carries its own
// copy of the settings, so it can be used after the client is gone.
inline constexpr std::string_view invalid_header_name_text = "invalid HTTP header name";
inline constexpr std::string_view invalid_header_value_text = "failed to parse header value";

// Builds an HTTP error only to borrow its text, so a body that is not valid JSON reads like the
// HTTP layer's own decoding failure.
std::string decode_failure_text() {
  base::HttpError failure;
  failure.kind = base::HttpErrorKind::decode;
  return failure.text();
}

}  // namespace

UpdateResult<UpdateClient> UpdateClient::build(const std::shared_ptr<UpdaterHost>& host,
                                               const UpdateCheckOptions& options) {
  const UpdaterConfig config = host->updater_config();
  if (config.endpoints.empty()) return update_failure(UpdateError::no_endpoints());
  // One endpoint with a scheme other than https fails the whole build, even if the others use
  // https, unless the configuration allows insecure transport.
  for (const auto& endpoint : config.endpoints) {
    if (endpoint.scheme() != "https" && !config.dangerous_insecure_transport) {
      return update_failure(UpdateError::insecure_endpoint());
    }
  }

  UpdateClient client;
  client.m_os_word = std::string(current_os_word());
  client.m_arch_word = std::string(current_arch_word());
  // Tested before the operating system, so a platform unknown on both counts is reported as an
  // unsupported architecture.
  if (client.m_arch_word.empty()) return update_failure(UpdateError(UpdateErrorKind::unsupported_architecture, {}));
  if (client.m_os_word.empty()) return update_failure(UpdateError(UpdateErrorKind::unsupported_os, {}));

  auto executable = host->executable_path();
  if (!executable) return update_failure(UpdateError::io(executable.error().text));
  const auto folder = executable->parent_path();
  // A bare file name such as "app.exe" has an empty parent path and ends here.
  if (folder.empty()) return update_failure(UpdateError::no_executable_folder());

  client.m_endpoints = config.endpoints;
  client.m_current_version = host->version();
  client.m_bundle_type = host->bundle_type();
  // A target given for this check wins over the host's; with neither, the operating-system word is
  // used later.
  client.m_custom_target = options.target ? options.target : host->updater_target();
  client.m_allow_downgrades = options.allow_downgrades;

  UpdateRequestSettings& settings = client.m_settings;
  settings.product_name = host->product_name();
  settings.pubkey = config.pubkey;
  settings.headers = host->updater_headers();
  // The host's headers are already in place, so an option header of the same name replaces the
  // host's value. Name and value are both checked before the header is set.
  for (const auto& [name, value] : options.headers) {
    if (!base::is_valid_header_name(name)) {
      return update_failure(UpdateError(UpdateErrorKind::http_protocol, std::string(invalid_header_name_text)));
    }
    if (!base::is_valid_header_value(value)) {
      return update_failure(UpdateError(UpdateErrorKind::http_protocol, std::string(invalid_header_value_text)));
    }
    set_header(settings.headers, name, value);
  }
  settings.timeout = options.timeout;
  if (options.proxy) {
    auto proxy = base::Url::parse(*options.proxy);
    if (!proxy) return update_failure(UpdateError::url_syntax(proxy.error().text));
    // Stores the parsed URL's own serialisation rather than the text given, and a malformed proxy
    // fails here instead of at the first request.
    settings.proxy = proxy->href();
  }
  settings.accept_invalid_certs = config.dangerous_accept_invalid_certs;
  settings.accept_invalid_hostnames = config.dangerous_accept_invalid_hostnames;
  settings.insecure_transport = config.dangerous_insecure_transport;
  settings.install_mode = config.install_mode;
  settings.installer_args = config.installer_args;
  settings.process_args = host->process_arguments();
  settings.executable_folder = folder;
  // The hook keeps the handle alive: an update may outlive the task that found it.
  settings.exit_hook = [host] { host->exit_cleanup(); };
  settings.http_client_factory = options.http_client_factory;
  return client;
}

UpdateResult<std::optional<UpdateInfo>> UpdateClient::check() const {
  // A header list that already has an Accept field keeps it; JSON is asked for only when there is
  // none.
  const base::HttpHeaders headers = with_default_accept(m_settings.headers, "application/json");
  const std::string target_word = m_custom_target ? *m_custom_target : m_os_word;
  const EndpointVariables variables{.current_version = m_current_version.to_string(),
                                    .target = target_word,
                                    .arch = m_arch_word,
                                    .bundle_type = std::string(bundle_type_word(m_bundle_type))};

  // Holds the latest failure that allowed another endpoint to be tried. If the first endpoint
  // cannot be reached and the second answers 404, the connection failure is reported; if both
  // answer 404, nothing is remembered and the result is no_release.
  std::optional<UpdateError> remembered;
  std::optional<ReleaseManifest> manifest;
  nlohmann::json raw_json;
  for (const auto& endpoint : m_endpoints) {
    auto url = base::Url::parse(expand_endpoint_url(endpoint.href(), variables));
    // A URL that is malformed after expansion ends the check at once; the remaining endpoints are
    // not tried.
    if (!url) return update_failure(UpdateError::url_syntax(url.error().text));
    auto request = make_update_request(m_settings, url->href(), headers);
    if (!request) return update_failure(std::move(request).error());
    request->max_body_bytes = max_manifest_bytes;
    auto client = make_update_http_client(m_settings);
    if (!client) return update_failure(std::move(client).error());

    auto response = (*client)->get(*request);
    if (!response) {
      remembered = UpdateError::http_client(response.error().text());
      continue;
    }
    // A non-2xx answer leaves an earlier endpoint's failure as the one reported.
    if (!response->is_success()) continue;
    // Ends the search as "no update", even if an earlier endpoint failed, and must come before the
    // body is parsed because a 204 has none.
    if (response->status() == 204) return std::optional<UpdateInfo>{};

    auto body = response->read_text();
    // Once an endpoint has answered with success, an unreadable body or invalid JSON ends the
    // check. Only valid JSON that is not a valid manifest moves on to the next endpoint.
    if (!body) return update_failure(UpdateError::http_client(body.error().text()));
    // The strict reader bounds nesting depth, so a hostile server cannot exhaust the stack later.
    auto parsed = base::parse_json_strict(*body);
    if (!parsed) return update_failure(UpdateError::http_client(decode_failure_text()));
    nlohmann::json value = std::move(*parsed);

    auto read = ReleaseManifest::from_json(value);
    if (!read) {
      remembered = std::move(read).error();
      continue;
    }
    // Forgets the failures of earlier endpoints; otherwise the test after the loop would report
    // one of them despite this manifest.
    remembered.reset();
    manifest = std::move(*read);
    // Moved only after from_json has read it, so the found update can carry the manifest as
    // received.
    raw_json = std::move(value);
    break;
  }
  if (remembered) return update_failure(std::move(*remembered));
  if (!manifest) return update_failure(UpdateError::no_release());

  // The package is chosen before the versions are compared, so a manifest without this
  // program's target fails even when it lists no newer release.
  const auto candidates = target_candidates(m_os_word, m_arch_word, m_bundle_type, m_custom_target);
  // The flag tells the selection that the candidates come from a custom target rather than from
  // the platform words.
  auto selection = manifest->select(candidates, m_custom_target.has_value());
  if (!selection) return update_failure(std::move(selection).error());

  if (!should_update(manifest->version, m_current_version, m_allow_downgrades)) return std::optional<UpdateInfo>{};

  return std::optional<UpdateInfo>{UpdateInfo{
      .version = manifest->version.to_string(),
      .current_version = m_current_version.to_string(),
      .date = manifest->pub_date,
      .notes = manifest->notes,
      .target = target_word,
      .download_url = std::move(selection->package.url),
      .signature = std::move(selection->package.signature),
      .raw_json = std::move(raw_json),
      .settings = m_settings,
  }};
}

}  // namespace quillbox::update
