// SPDX-License-Identifier: MIT
// The WinHTTP client under Wine against a real loopback server (tools/https_test_server.py,
// started through Wine from the build machine's Python). Wine's TLS check differs from Windows
// (every refusal is 12157, no secure-failure flags), so only the outcome is compared.
#include "base/http/http_client.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "loopback_server.hpp"

namespace quillbox::base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the client's results and error texts against two loopback servers, one plain and one with
// TLS. Both are started before the first test, and if that fails the reason is kept and each test
// is skipped instead of failing. Most tests go through fetch, which makes a client, sends one
// request and reads the whole body, so an error may come from either the head or the body stage.
// The server's CA is not given to the client, so HTTPS tests either expect a refusal or accept
// invalid certificates explicitly.
std::string pattern(std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

class WinHttpClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Wine by default maps drive Z: to the root of the host's file system, so this is a directory
    // under the host's /tmp that programs outside Wine can reach too. The process id keeps
    // parallel runs apart.
    s_dir = new fs::path("Z:\\tmp\\quillbox-winhttp-test-" + std::to_string(GetCurrentProcessId()));
    try {
      s_http = new test::LoopbackServer(*s_dir, false);
      // The second argument selects TLS. If this constructor throws, the plain server already
      // exists and is still deleted at teardown.
      s_https = new test::LoopbackServer(*s_dir, true);
    } catch (const std::exception& e) {
      // Copies the message, because the exception is destroyed when the handler ends, while SetUp
      // needs the text later.
      s_skip_reason = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete s_http;
    delete s_https;
    delete s_skip_reason;
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // so leftover files do not turn into a test failure.
    fs::remove_all(*s_dir, ignored);
    delete s_dir;
  }
  void SetUp() override {
    // Skipping here keeps the test body from running, which is why the URL helpers can use the
    // server pointers without a null check.
    if (s_skip_reason != nullptr) GTEST_SKIP() << "no loopback server: " << *s_skip_reason;
  }

  static std::string http_url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(s_http->port()) + path;
  }
  // Wine matches only DNS names in certificates, so HTTPS goes to "localhost".
  static std::string https_url(const std::string& path) {
    return "https://localhost:" + std::to_string(s_https->port()) + path;
  }
  static HttpRequest request(std::string url) {
    HttpRequest out;
    out.url = std::move(url);
    out.user_agent = "quillbox-test/1.0";
    return out;
  }
  // Uses a new client for each call. status is written once the head has arrived and before the
  // body is read, so it is set even when the body fails; if get fails it keeps its old value.
  static result<std::string, HttpError> fetch(const HttpRequest& req, int* status = nullptr) {
    auto client = make_http_client().value();
    auto response = client->get(req);
    if (!response) return unexpected(std::move(response).error());
    if (status != nullptr) *status = response->status();
    return response->read_text();
  }

  static inline fs::path* s_dir = nullptr;
  static inline test::LoopbackServer* s_http = nullptr;
  static inline test::LoopbackServer* s_https = nullptr;
  static inline std::string* s_skip_reason = nullptr;
};

TEST_F(WinHttpClientTest, BodiesStatusesAndLengths) {
  const struct {
    std::string url;
    std::size_t size;
    bool announced;
  } cases[] = {
      {http_url("/fixed/0"), 0, true},
      {http_url("/fixed/9234"), 9234, true},
      {http_url("/fixed/3000000"), 3000000, true},
      {http_url("/chunked/300000?size=7000"), 300000, false},
      {http_url("/no-length/70000"), 70000, false},
  };
  // One client serves all the cases, so this also shows that it can be used again after bodies of
  // each kind.
  auto client = make_http_client().value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto response = client->get(request(c.url));
    ASSERT_TRUE(response.has_value()) << response.error().text() << " / " << response.error().detail;
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(announced_content_length(response->headers()),
              c.announced ? std::optional<std::uint64_t>(c.size) : std::nullopt);
    auto body = response->read_text();
    ASSERT_TRUE(body.has_value()) << body.error().detail;
    // A plain truth check avoids printing megabytes of data on a mismatch.
    EXPECT_TRUE(*body == pattern(c.size));
  }
  // Error statuses must come back as responses, and the 204 without a body must still read
  // successfully.
  for (const int code : {204, 404, 500}) {
    int status = 0;
    auto body = fetch(request(http_url("/status/" + std::to_string(code))), &status);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(status, code);
  }
}

TEST_F(WinHttpClientTest, RedirectsAndTheLoop) {
  int status = 0;
  auto body = fetch(request(http_url("/redirect/3?absolute=1")), &status);
  ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
  EXPECT_EQ(status, 200);
  EXPECT_EQ(*body, pattern(16));

  // Relies on the default redirect limit to end the loop. The text matches the one expected from
  // the libcurl client, so callers see the same message from both.
  auto loop = fetch(request(http_url("/loop")));
  ASSERT_FALSE(loop.has_value());
  EXPECT_EQ(loop.error().text(), "error following redirect for url (" + http_url("/loop") + ")");
}

TEST_F(WinHttpClientTest, TimeoutAndShortBody) {
  auto req = request(http_url("/slow-head/5000"));
  // Far shorter than the 5000 ms the server waits before sending the head, so the failure belongs
  // to the sending stage.
  req.timeout = 500ms;
  auto slow = fetch(req);
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().failure, HttpFailure::timeout) << slow.error().detail;
  EXPECT_EQ(slow.error().text(), "error sending request for url (" + req.url + ")");

  // Nothing listens on the discard port of the loopback address.
  auto refused = fetch(request("http://127.0.0.1:9/"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "error sending request for url (http://127.0.0.1:9/)");

  auto cut = fetch(request(http_url("/truncated/100000")));
  ASSERT_FALSE(cut.has_value());
  // The head arrives normally and the connection ends before the announced length, so the error
  // must be of the body kind and not a short success.
  EXPECT_EQ(cut.error().kind, HttpErrorKind::body) << cut.error().detail;
}

TEST_F(WinHttpClientTest, RedirectFromHttpsToHttpOnlyWhenAllowed) {
  auto req = request(https_url("/redirect-to?url=" + http_url("/fixed/8")));
  // Needed to get past the certificate check; without it the request would fail on TLS before the
  // redirect is seen.
  req.accept_invalid_certs = true;
  auto refused = fetch(req);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().failure, HttpFailure::bad_redirect) << refused.error().detail;
  EXPECT_EQ(refused.error().text(), "error following redirect for url (" + req.url + ")");

  // Only this flag changes between the two calls, so the different outcome is due to it alone.
  req.allow_insecure_redirects = true;
  auto followed = fetch(req);
  ASSERT_TRUE(followed.has_value()) << followed.error().text() << " / " << followed.error().detail;
  EXPECT_EQ(*followed, pattern(8));
}

// A body exactly at the limit passes and one byte more is refused. The announced 2^40 bytes exceed
// the limit of 2^30 by the header, while /endless has to be stopped at 1048576 bytes during the
// transfer.
TEST_F(WinHttpClientTest, BodyLimitRefusesAnnouncedAndStreamedExcess) {
  const struct {
    std::string path;
    std::uint64_t limit;
    bool refused;
  } cases[] = {
      {"/fixed/100", 100, false},
      {"/fixed/101", 100, true},
      {"/announce/1099511627776", std::uint64_t{1} << 30, true},
      {"/endless", 1 << 20, true},
  };
  auto client = make_http_client().value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = request(http_url(c.path));
    req.max_body_bytes = c.limit;
    auto response = client->get(req);
    // Exceeding the limit is not an error of get, even when the length is announced; it is
    // reported by read_body.
    ASSERT_TRUE(response.has_value()) << response.error().text() << " / " << response.error().detail;
    std::uint64_t delivered = 0;
    auto read = response->read_body([&](std::span<const std::byte> chunk) {
      delivered += chunk.size();
      return true;
    });
    // Checked before the cases divide, so it also holds for refused bodies: the callback never
    // gets more than the limit.
    EXPECT_LE(delivered, c.limit);
    if (!c.refused) {
      EXPECT_TRUE(read.has_value());
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().failure, HttpFailure::too_large);
    EXPECT_EQ(read.error().text(), "request or response body error for url (" + req.url + ")");
  }
}

// Without an overall timeout a server that goes quiet for 30 s is cut off by the low-speed limit,
// set to one second here.
TEST_F(WinHttpClientTest, QuietServersAreCutOffWithoutATimeout) {
  auto head = request(http_url("/slow-head/30000"));
  // Well below the 30 s of silence, so the request fails after about a second instead of waiting
  // for the head.
  head.low_speed_timeout = 1s;
  auto silent = fetch(head);
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(silent.error().failure, HttpFailure::timeout) << silent.error().detail;
  EXPECT_EQ(silent.error().text(), "error sending request for url (" + head.url + ")");

  // Here the head arrives and the silence falls within the body, so the same limit has to produce
  // a body error instead of a sending error.
  auto body = request(http_url("/slow-body/30000"));
  body.low_speed_timeout = 1s;
  auto stalled = fetch(body);
  ASSERT_FALSE(stalled.has_value());
  EXPECT_EQ(stalled.error().failure, HttpFailure::timeout) << stalled.error().detail;
  EXPECT_EQ(stalled.error().text(), "request or response body error for url (" + body.url + ")");
}

TEST_F(WinHttpClientTest, UnknownCertificateRefusedUnlessAccepted) {
  auto refused = fetch(request(https_url("/fixed/10")));
  ASSERT_FALSE(refused.has_value());
  // The failure value marks this as a TLS refusal, which the error text alone does not tell.
  EXPECT_EQ(refused.error().failure, HttpFailure::tls) << refused.error().detail;
  EXPECT_EQ(refused.error().text(), "error sending request for url (" + https_url("/fixed/10") + ")");

  auto req = request(https_url("/fixed/10"));
  // The same URL now succeeds, which shows that the refusal above was about the certificate and
  // not the connection.
  req.accept_invalid_certs = true;
  auto accepted = fetch(req);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().text() << " / " << accepted.error().detail;
  EXPECT_EQ(*accepted, pattern(10));
}

TEST_F(WinHttpClientTest, ProxyFromSettingsCarriesTheRequest) {
  // Names under .invalid are reserved and do not resolve, so the body can only arrive if the proxy
  // receives the request.
  auto req = request("http://update.quillbox.invalid/fixed/12");
  req.proxy = ProxySettings::fixed("127.0.0.1:" + std::to_string(s_http->port())).value();
  auto body = fetch(req);
  ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
  EXPECT_EQ(*body, pattern(12));

  // The settings accept a SOCKS address, but this client cannot use one. It must say so with a
  // builder error rather than send the request without the proxy.
  req.proxy = ProxySettings::fixed("socks5://127.0.0.1:1").value();
  auto socks = fetch(req);
  ASSERT_FALSE(socks.has_value());
  EXPECT_EQ(socks.error().kind, HttpErrorKind::builder);
}

}  // namespace
}  // namespace quillbox::base
