// SPDX-License-Identifier: MIT
#pragma once
// The libcurl back end of HttpClient (Linux builds only).

#include <filesystem>
#include <memory>
#include <optional>

#include "base/http/http_client.hpp"

namespace quillbox::base {

struct CurlClientOptions {
  // Trust these PEM roots instead of the system's CA store (loopback tests with a throw-away CA).
  std::optional<std::filesystem::path> ca_file;
};

result<std::unique_ptr<HttpClient>, HttpError> make_curl_http_client(CurlClientOptions options = {});

}  // namespace quillbox::base
