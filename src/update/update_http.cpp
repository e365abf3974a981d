// SPDX-License-Identifier: MIT
#include "update/update_http.hpp"

#include <utility>

namespace quillbox::update {
namespace {

UpdateError builder_failure() {
  base::HttpError failure;
  failure.kind = base::HttpErrorKind::builder;
  failure.failure = base::HttpFailure::invalid_request;
  return UpdateError::http_client(failure.text());
}

}  // namespace

void set_header(base::HttpHeaders& headers, std::string name, std::string value) {
  base::HttpHeaders updated;
  bool replaced = false;
  for (const auto& [field_name, field_value] : headers.fields()) {
    if (base::same_header_name(field_name, name)) {
      if (!replaced) updated.add(name, value);
      replaced = true;
    } else {
      updated.add(field_name, field_value);
    }
  }
  if (!replaced) updated.add(std::move(name), std::move(value));
  headers = std::move(updated);
}

base::HttpHeaders with_default_accept(base::HttpHeaders headers, std::string_view accept) {
  if (!headers.contains("Accept")) headers.add("Accept", std::string(accept));
  return headers;
}

UpdateResult<base::HttpRequest> make_update_request(const UpdateRequestSettings& settings, std::string url,
                                                    base::HttpHeaders headers) {
  base::HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.user_agent = std::string(updater_user_agent);
  request.timeout = settings.timeout;
  request.accept_invalid_certs = settings.accept_invalid_certs;
  request.accept_invalid_hostnames = settings.accept_invalid_hostnames;
  request.allow_insecure_redirects = settings.insecure_transport;
  // The order is the precedence: a direct connection overrides a configured proxy, and the
  // environment is consulted only when neither is set.
  if (settings.no_proxy) {
    request.proxy = base::ProxySettings::direct();
  } else if (settings.proxy) {
    auto fixed = base::ProxySettings::fixed(*settings.proxy);
    // A proxy that cannot be used fails the request here instead of falling back to a direct
    // connection.
    if (!fixed) return update_failure(builder_failure());
    request.proxy = std::move(*fixed);
  } else {
    request.proxy = base::ProxySettings::from_process_environment();
  }
  return request;
}

UpdateResult<std::unique_ptr<base::HttpClient>> make_update_http_client(const UpdateRequestSettings& settings) {
  // An empty factory selects the platform's client.
  auto client = settings.http_client_factory ? settings.http_client_factory() : base::make_http_client();
  if (!client) return update_failure(UpdateError::http_client(client.error().text()));
  return std::move(*client);
}

}  // namespace quillbox::update
