// SPDX-License-Identifier: MIT
// The WinHTTP client's test set-up for the client contract (http_client_contract_test.cpp) under
// Wine: the loopback servers (tools/https_test_server.py) are started through Wine from the build
// machine's Python. Wine's TLS check differs from Windows (every refusal is 12157, no
// secure-failure flags), so only outcomes are compared. And what only this client does: it
// refuses proxies that are not HTTP proxies.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/http/http_client.hpp"
#include "http_test_servers.hpp"

namespace quillbox::base {
namespace http_test {
namespace {

namespace fs = std::filesystem;

// Both servers, started on first use; the whole program's cases run in one Wine process.
struct Started {
  LoopbackServers servers{"Z:\\tmp\\quillbox-winhttp-test-" + std::to_string(GetCurrentProcessId())};
  std::optional<std::string> unavailable;

  Started() {
    try {
      servers.http = std::make_unique<test::LoopbackServer>(servers.dir, false);
      servers.https = std::make_unique<test::LoopbackServer>(servers.dir, true);
    } catch (const std::exception& e) {
      unavailable = e.what();
    }
  }
};

Started& started() {
  static Started made;
  return made;
}

}  // namespace

std::optional<std::string> servers_unavailable() { return started().unavailable; }

std::string http_url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(http_port()) + path; }
int http_port() { return started().servers.http->port(); }
// Wine matches only DNS names in certificates, so HTTPS goes to "localhost".
std::string https_url(const std::string& path) {
  return "https://localhost:" + std::to_string(started().servers.https->port()) + path;
}

// WinHTTP takes no CA file, and the server's throw-away CA is in no store of the prefix.
std::unique_ptr<HttpClient> https_client() { return make_http_client().value(); }
void let_test_certificate_pass(HttpRequest& request) { request.accept_invalid_certs = true; }

// Nothing listens on the discard port of the loopback address.
int closed_port() { return 9; }

}  // namespace http_test

namespace {

TEST(WinHttpClient, RefusesProxiesThatAreNotHttpProxies) {
  if (auto why = http_test::servers_unavailable()) GTEST_SKIP() << "no loopback server: " << *why;
  HttpRequest req;
  req.url = "http://update.quillbox.invalid/fixed/12";
  req.user_agent = "quillbox-test/1.0";
  req.proxy = ProxySettings::fixed("socks5://127.0.0.1:1").value();
  auto socks = make_http_client().value()->get(req);
  ASSERT_FALSE(socks.has_value());
  EXPECT_EQ(socks.error().kind, HttpErrorKind::builder);
}

}  // namespace
}  // namespace quillbox::base
