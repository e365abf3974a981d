// SPDX-License-Identifier: MIT
#pragma once
// What the HTTP client contract (http_client_contract_test.cpp) needs of a back end's test
// set-up: the loopback servers (tools/https_test_server.py) and the way the HTTPS server's
// throw-away certificate is let through. Each back end's test file defines these.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/http/http_client.hpp"
#include "loopback_server.hpp"

namespace quillbox::base::http_test {

// The bytes the server's body routes send: `count` bytes of 0, 1, ... 250, 0, 1, ...
inline std::string pattern(std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

// A back end's two servers and the folder they work in, which goes after them.
struct LoopbackServers {
  std::filesystem::path dir;
  std::unique_ptr<test::LoopbackServer> http;
  std::unique_ptr<test::LoopbackServer> https;

  explicit LoopbackServers(std::filesystem::path folder) : dir(std::move(folder)) {}
  ~LoopbackServers() {
    http.reset();
    https.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  LoopbackServers(const LoopbackServers&) = delete;
  LoopbackServers& operator=(const LoopbackServers&) = delete;
};

// Starts the servers on first use; why they cannot run here, or nullopt when they run.
std::optional<std::string> servers_unavailable();

std::string http_url(const std::string& path);
int http_port();
// HTTPS to "localhost", the name the server's certificate carries.
std::string https_url(const std::string& path);

// A client, and what a request to the HTTPS server then needs, for the server's certificate to
// pass.
std::unique_ptr<HttpClient> https_client();
void let_test_certificate_pass(HttpRequest& request);

// A loopback port nothing listens on.
int closed_port();

}  // namespace quillbox::base::http_test
