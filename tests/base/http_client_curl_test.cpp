// SPDX-License-Identifier: MIT
// The libcurl client's test set-up for the client contract (http_client_contract_test.cpp), and
// what only this client does: trusting a CA file, the connect limit against a listener that never
// answers, and handing its libraries' code back.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/free_memory.hpp"
#include "gtk/http/http_client_curl.hpp"
#include "http_test_servers.hpp"

namespace quillbox::base {
namespace http_test {
namespace {

namespace fs = std::filesystem;

// Started on first use: CTest runs every test in its own process.
LoopbackServers& servers() {
  static LoopbackServers made{[] {
    const fs::path dir = fs::temp_directory_path() / ("quillbox-http-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
  }()};
  return made;
}

test::LoopbackServer& http_server() {
  if (!servers().http) servers().http = std::make_unique<test::LoopbackServer>();
  return *servers().http;
}

test::LoopbackServer& https_server() {
  if (!servers().https) servers().https = std::make_unique<test::LoopbackServer>(servers().dir / "tls");
  return *servers().https;
}

}  // namespace

std::optional<std::string> servers_unavailable() { return std::nullopt; }

std::string http_url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(http_port()) + path; }
int http_port() { return http_server().port(); }
std::string https_url(const std::string& path) {
  return "https://localhost:" + std::to_string(https_server().port()) + path;
}

// Trusts the throw-away CA that the HTTPS server made.
std::unique_ptr<HttpClient> https_client() {
  https_server();  // makes the CA
  return make_curl_http_client({.ca_file = servers().dir / "tls" / "ca.pem"}).value();
}
void let_test_certificate_pass(HttpRequest&) {}

// Bound once by us, then released.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace http_test

namespace {

using namespace std::chrono_literals;
using http_test::http_url;
using http_test::pattern;

HttpRequest request(std::string url) {
  HttpRequest out;
  out.url = std::move(url);
  out.user_agent = "quillbox-test/1.0";
  return out;
}

result<std::string, HttpError> fetch(HttpClient& client, const HttpRequest& req) {
  auto response = client.get(req);
  if (!response) return unexpected(std::move(response).error());
  return response->read_text();
}

std::string https_url(const std::string& path, const std::string& host) {
  const std::string url = http_test::https_url(path);
  return "https://" + host + url.substr(url.find(':', std::string("https://").size()));
}

// A listener that never finishes the handshake is cut off by the connect limit, plain or TLS.
// It stays quiet for good; the limits are set to one second here.
TEST(CurlHttpClient, SilentListenersAreCutOffByTheConnectLimit) {
  test::SilentListener silent;
  auto client = make_http_client().value();
  for (const char* scheme : {"http", "https"}) {
    const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + "/";
    SCOPED_TRACE(url);
    auto req = request(url);
    req.connect_timeout = 1s;
    req.low_speed_timeout = 1s;
    auto response = client->get(req);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().failure, HttpFailure::timeout) << response.error().detail;
    EXPECT_EQ(response.error().text(), "error sending request for url (" + req.url + ")");
  }
}

struct TlsCase {
  const char* name;
  bool trust_test_ca;
  const char* host;
  bool accept_invalid_certs;
  bool accept_invalid_hostnames;
  bool succeeds;
};

// The contract covers the unknown CA refused and accepted unchecked.
TEST(CurlHttpClient, CertificateChecks) {
  const TlsCase cases[] = {
      {"unknown CA, host names relaxed: still refused", false, "localhost", false, true, false},
      {"trusted CA", true, "localhost", false, false, true},
      {"trusted CA, certificate for another name", true, "127.0.0.1", false, false, false},
      {"trusted CA, other name accepted when host names are relaxed", true, "127.0.0.1", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = c.trust_test_ca ? http_test::https_client() : make_http_client().value();
    auto req = request(https_url("/fixed/10", c.host));
    req.accept_invalid_certs = c.accept_invalid_certs;
    req.accept_invalid_hostnames = c.accept_invalid_hostnames;
    auto body = fetch(*client, req);
    if (c.succeeds) {
      ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
      EXPECT_EQ(*body, pattern(10));
    } else {
      ASSERT_FALSE(body.has_value());
      EXPECT_EQ(body.error().kind, HttpErrorKind::request);
      EXPECT_EQ(body.error().failure, HttpFailure::tls) << body.error().detail;
      EXPECT_EQ(body.error().text(), "error sending request for url (" + req.url + ")");
    }
  }
}

// Resident KiB of this process's mappings of `library`: of its code, and what of all its
// mappings has been written (data, relocated tables), which a release must leave as it is.
struct Resident {
  std::uint64_t code = 0;
  std::uint64_t written = 0;
};

Resident resident_kib(const std::string& library) {
  std::ifstream smaps("/proc/self/smaps");
  Resident out;
  std::string line;
  bool inside = false;
  bool code = false;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    std::uint64_t kib = 0;
    if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, device, inode, path;
      fields >> perms >> offset >> device >> inode >> path;
      inside = path.find("/" + library) != std::string::npos;
      code = perms.size() > 2 && perms[2] == 'x';
    } else if (inside && first == "Rss:" && code) {
      fields >> kib;
      out.code += kib;
    } else if (inside && (first == "Private_Dirty:" || first == "Shared_Dirty:")) {
      fields >> kib;
      out.written += kib;
    }
  }
  return out;
}

// After the start-up check the host drops the client's code from its memory; the pages must
// come back whole for the next request, TLS included, and nothing written may be lost.
TEST(CurlHttpClient, ReleasedClientCodeComesBackForTheNextRequest) {
  auto client = http_test::https_client();
  auto first = fetch(*client, request(http_test::https_url("/fixed/100000")));
  ASSERT_TRUE(first.has_value()) << first.error().detail;

  const Resident curl_before = resident_kib("libcurl.so");
  const Resident crypto_before = resident_kib("libcrypto.so");
  ASSERT_GT(curl_before.code, 64U);
  ASSERT_GT(crypto_before.code, 64U);
  release_http_client_code();
  const Resident curl_after = resident_kib("libcurl.so");
  const Resident crypto_after = resident_kib("libcrypto.so");
  EXPECT_LE(curl_after.code, 8U) << "of " << curl_before.code;
  EXPECT_LE(crypto_after.code, 8U) << "of " << crypto_before.code;
  EXPECT_EQ(curl_after.written, curl_before.written);
  EXPECT_EQ(crypto_after.written, crypto_before.written);

  const auto fresh = http_test::https_client();
  for (HttpClient* made : {client.get(), fresh.get()}) {
    auto again = fetch(*made, request(http_test::https_url("/fixed/3000000")));
    ASSERT_TRUE(again.has_value()) << again.error().detail;
    EXPECT_TRUE(*again == pattern(3000000));
  }
  auto plain = fetch(*make_http_client().value(), request(http_url("/fixed/9234")));
  ASSERT_TRUE(plain.has_value()) << plain.error().detail;
  EXPECT_EQ(*plain, pattern(9234));
  // An empty name matches no library rather than every one.
  const std::string_view empty[] = {""};
  EXPECT_EQ(release_library_code(empty), 0U);
}

}  // namespace
}  // namespace quillbox::base
