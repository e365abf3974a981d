// SPDX-License-Identifier: MIT
// The libcurl client against a real loopback server (tools/https_test_server.py).
#include "base/http/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/free_memory.hpp"
#include "gtk/http/http_client_curl.hpp"
#include "loopback_server.hpp"

namespace quillbox::base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Byte i is i % 251, so byte 250 is 250, byte 251 is 0 and byte 256 is 5. Because 251 is prime,
// the sequence does not line up with power-of-two buffer sizes: a block lost, repeated or swapped
// at such a boundary changes the bytes. A count of 0 gives an empty string.
std::string pattern(std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

// A port nothing listens on: bound once by us, then released.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, which lets the kernel pick a free port; getsockname then reads back
  // which one it was.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket never listened and is now gone, so a connection to the port is refused rather than
  // left waiting.
  close(fd);
  return ntohs(address.sin_port);
}

// What fetch gathers: the chunks joined in order of arrival, and how many callbacks delivered
// them.
struct Body {
  std::string bytes;
  std::size_t chunks = 0;
};

// Shared set-up for the tests that need a server. A test builds a URL, which starts the matching
// server if needed, wraps it with request(), picks a client, then either calls fetch or does get
// and the body read itself. The directory and both servers are static, so they last for a whole
// suite, and SetUpTestSuite must have run before https_server() because that dereferences s_dir.
class HttpClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's directory.
    s_dir = new fs::path(fs::temp_directory_path() / ("quillbox-http-test-" + std::to_string(getpid())));
    fs::create_directories(*s_dir);
  }
  static void TearDownTestSuite() {
    // The servers go before the directory, since the HTTPS one was given a path inside it.
    // Deleting a null pointer does nothing, which covers suites that never started a server. The
    // resets to null matter because HttpBodies inherits these statics: when both suites run in one
    // process, the second must start new servers, not use deleted ones.
    delete s_http;
    s_http = nullptr;
    delete s_https;
    s_https = nullptr;
    fs::remove_all(*s_dir);
    delete s_dir;
    s_dir = nullptr;
  }

  // Started on first use: CTest runs every test in its own process.
  static test::LoopbackServer& http_server() {
    if (s_http == nullptr) s_http = new test::LoopbackServer();
    return *s_http;
  }
  static test::LoopbackServer& https_server() {
    if (s_https == nullptr) s_https = new test::LoopbackServer(*s_dir / "tls");
    return *s_https;
  }

  static std::string http_url(const std::string& path) {
    // Asking for the port starts the server, so a URL can't be built before there is something to
    // answer it.
    return "http://127.0.0.1:" + std::to_string(http_server().port()) + path;
  }
  // The host changes only the name in the URL, as both names reach the same server.
  // CertificateChecks uses that: the certificate is valid for localhost but not for 127.0.0.1.
  static std::string https_url(const std::string& path, const std::string& host = "localhost") {
    return "https://" + host + ":" + std::to_string(https_server().port()) + path;
  }
  static HttpRequest request(std::string url) {
    HttpRequest out;
    out.url = std::move(url);
    out.user_agent = "quillbox-test/1.0";
    return out;
  }

  // Trusts the throw-away CA that the HTTPS server made.
  static std::unique_ptr<HttpClient> trusting_client() {
    https_server();  // makes the CA
    return make_curl_http_client({.ca_file = *s_dir / "tls" / "ca.pem"}).value();
  }
  // Knows nothing of the test CA, so it refuses the HTTPS test server unless certificate checks
  // are turned off for the request.
  static std::unique_ptr<HttpClient> system_client() { return make_http_client().value(); }

  // Joins both phases of a request: an error from get or from reading the body comes back through
  // the same result. If head is given, it is filled whenever a response arrived and left alone
  // when get failed.
  static result<Body, HttpError> fetch(HttpClient& client, const HttpRequest& req, HttpResponse* head = nullptr) {
    auto response = client.get(req);
    if (!response) return unexpected(std::move(response).error());
    Body body;
    auto read = response->read_body([&](std::span<const std::byte> chunk) {
      // EXPECT rather than ASSERT, because a fatal assertion returns void and this callback has to
      // return bool.
      EXPECT_FALSE(chunk.empty());
      body.bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      ++body.chunks;
      return true;
    });
    // Moved out only after the body was read, but before the read is checked, so a caller still
    // gets the status and final URL of a response whose body broke off.
    if (head != nullptr) *head = std::move(*response);
    if (!read) return unexpected(std::move(read).error());
    return body;
  }

  // Static because googletest makes a new fixture object for each test, while these must outlive
  // single tests.
  static inline fs::path* s_dir = nullptr;
  static inline test::LoopbackServer* s_http = nullptr;
  static inline test::LoopbackServer* s_https = nullptr;
};

struct BodyCase {
  const char* path;
  std::size_t size;
  // Whether a Content-Length is expected. Where it is false the client must report no length at
  // all, which is different from a length of 0.
  bool announced;
  bool https;
};

// Adds GetParam() to the fixture while keeping its servers and helpers.
class HttpBodies : public HttpClientTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(HttpBodies, StreamsTheWholeBody) {
  const auto& c = GetParam();
  // Used for the plain HTTP cases too, so each case also starts the HTTPS server to get its CA
  // file.
  auto client = trusting_client();
  auto response = client->get(request(c.https ? https_url(c.path) : http_url(c.path)));
  ASSERT_TRUE(response.has_value()) << response.error().text() << " / " << response.error().detail;
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->reason(), "OK");
  EXPECT_EQ(announced_content_length(response->headers()),
            c.announced ? std::optional<std::uint64_t>(c.size) : std::nullopt);
  std::string body;
  std::size_t chunks = 0;
  ASSERT_TRUE(response
                  ->read_body([&](std::span<const std::byte> chunk) {
                    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                    ++chunks;
                    return true;
                  })
                  .has_value());
  EXPECT_EQ(body.size(), c.size);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of binary data; the
  // size check above gives the readable clue.
  EXPECT_TRUE(body == pattern(c.size));
  // Holds for the 3000000 and 5000000 byte cases; a smaller body may well arrive in a single
  // chunk.
  if (c.size > 1000000) {
    EXPECT_GT(chunks, 1U);  // streamed, not handed over in one piece
  }
}

// Crosses the ways a body's end is marked (announced length, chunked, neither) with plain and TLS
// connections. The empty body must still count as a successful read with an announced length of 0.
INSTANTIATE_TEST_SUITE_P(Routes, HttpBodies,
                         testing::Values(BodyCase{"/fixed/0", 0, true, false}, BodyCase{"/fixed/1", 1, true, false},
                                         BodyCase{"/fixed/9234", 9234, true, false},
                                         BodyCase{"/fixed/5000000", 5000000, true, false},
                                         BodyCase{"/chunked/300000?size=7000", 300000, false, false},
                                         BodyCase{"/no-length/70000", 70000, false, false},
                                         BodyCase{"/fixed/100000", 100000, true, true},
                                         BodyCase{"/chunked/100000", 100000, false, true},
                                         BodyCase{"/fixed/3000000", 3000000, true, true}));

// An error status is not a failed request: get returns a value for 404 or 503 as well, so callers
// have to look at status() themselves.
TEST_F(HttpClientTest, NonSuccessStatusesAreResponses) {
  auto client = system_client();
  for (const int status : {201, 204, 400, 404, 500, 503}) {
    SCOPED_TRACE(status);
    auto response = client->get(request(http_url("/status/" + std::to_string(status))));
    ASSERT_TRUE(response.has_value()) << response.error().text();
    EXPECT_EQ(response->status(), status);
    EXPECT_EQ(response->reason(), standard_reason_phrase(status).value());
    auto text = response->read_text();
    ASSERT_TRUE(text.has_value());
    // A 204 has no body by definition, and reading it must give an empty text rather than an
    // error.
    EXPECT_EQ(*text, status == 204 ? "" : "status " + std::to_string(status));
  }
}

TEST_F(HttpClientTest, SendsUserAgentAndHeaders) {
  auto client = system_client();
  auto req = request(http_url("/echo"));
  req.headers.add("Accept", "application/json");
  req.headers.add("X-Quillbox-Test", "value with spaces");
  auto response = client->get(req);
  ASSERT_TRUE(response.has_value());
  // The lower-case name is enough because find ignores ASCII case.
  EXPECT_EQ(*response->headers().find("content-type"), "application/json");
  const auto echo = nlohmann::json::parse(response->read_text().value());
  std::map<std::string, std::string> seen;
  // The server sends back each header it received as a name and value pair. Looking up a missing
  // name with [] below yields an empty string, so the comparison fails cleanly; the absent header
  // is tested with count instead, as [] would insert it.
  for (const auto& field : echo["headers"]) seen[field[0].get<std::string>()] = field[1].get<std::string>();
  EXPECT_EQ(seen["User-Agent"], "quillbox-test/1.0");
  EXPECT_EQ(seen["Accept"], "application/json");
  EXPECT_EQ(seen["X-Quillbox-Test"], "value with spaces");
  EXPECT_EQ(seen.count("Accept-Encoding"), 0U);  // bodies arrive as sent, never re-encoded
}

TEST_F(HttpClientTest, FollowsRedirects) {
  // Needs the test CA because one redirect below leads to the HTTPS server.
  auto client = trusting_client();
  for (const char* path : {"/redirect/3", "/redirect/3?absolute=1", "/redirect/2?code=301", "/redirect/2?code=303",
                           "/redirect/2?code=307", "/redirect/2?code=308"}) {
    SCOPED_TRACE(path);
    // A placeholder that fetch overwrites with the real response.
    HttpResponse final_response(0, "", {}, "", nullptr);
    auto body = fetch(*client, request(http_url(path)), &final_response);
    ASSERT_TRUE(body.has_value()) << body.error().text();
    EXPECT_EQ(final_response.status(), 200);
    EXPECT_EQ(body->bytes, pattern(16));
    // url() is the address the last hop ended at, not the one requested.
    EXPECT_EQ(final_response.url(), http_url("/fixed/16"));
  }
  // Across servers and schemes.
  auto body = fetch(*client, request(http_url("/redirect-to?url=" + https_url("/fixed/8"))));
  ASSERT_TRUE(body.has_value()) << body.error().text();
  EXPECT_EQ(body->bytes, pattern(8));
  // A 3xx without Location is a plain response.
  auto response = client->get(request(http_url("/status/304")));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status(), 304);
}

TEST_F(HttpClientTest, RedirectLimitAndLoop) {
  auto client = system_client();
  // max_redirects isn't set here, so the default limit is what has to end the loop.
  auto loop = client->get(request(http_url("/loop")));
  ASSERT_FALSE(loop.has_value());
  EXPECT_EQ(loop.error().kind, HttpErrorKind::redirect);
  EXPECT_EQ(loop.error().failure, HttpFailure::too_many_redirects);
  EXPECT_EQ(loop.error().text(), "error following redirect for url (" + http_url("/loop") + ")");

  // /redirect/2 answers with three redirects: to /redirect/1, /redirect/0 and /fixed/16.
  auto req = request(http_url("/redirect/2"));
  req.max_redirects = 3;
  EXPECT_TRUE(client->get(req).has_value());
  // With two allowed, the hops to /redirect/1 and /redirect/0 are followed and the third is
  // refused. The error names the address that hop would have gone to, /fixed/16, not the one
  // requested.
  req.max_redirects = 2;
  auto limited = client->get(req);
  ASSERT_FALSE(limited.has_value());
  EXPECT_EQ(limited.error().text(), "error following redirect for url (" + http_url("/fixed/16") + ")");
  // Zero means the first redirect is already an error; the 3xx is not handed back as a plain
  // response.
  req.max_redirects = 0;
  EXPECT_FALSE(client->get(req).has_value());

  // A redirect can't leave HTTP and HTTPS. It fails as a redirect error, whereas asking for an ftp
  // address directly is a builder error (see RequestsThatCannotBeBuilt).
  auto bad_scheme = client->get(request(http_url("/redirect-to?url=ftp://127.0.0.1/x")));
  ASSERT_FALSE(bad_scheme.has_value());
  EXPECT_EQ(bad_scheme.error().kind, HttpErrorKind::redirect);
}

TEST_F(HttpClientTest, TimeoutCoversHeadAndBody) {
  auto client = system_client();
  auto req = request(http_url("/slow-head/5000"));
  // The head would take 5 s, so the limit strikes while get is still waiting and get itself fails.
  req.timeout = 300ms;
  auto head = client->get(req);
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error().failure, HttpFailure::timeout);
  EXPECT_EQ(head.error().text(), "error sending request for url (" + req.url + ")");

  req.url = http_url("/slow-body/8000");
  // Leaves time for the head but not for the 8 s body: get succeeds and the same limit then ends
  // read_text. The failure is timeout both times; only the error's kind, and so its text, tells
  // the phases apart.
  req.timeout = 3000ms;
  auto response = client->get(req);
  ASSERT_TRUE(response.has_value()) << response.error().text();
  auto body = response->read_text();
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().failure, HttpFailure::timeout);
  EXPECT_EQ(body.error().text(), "request or response body error for url (" + req.url + ")");

  req.url = http_url("/slow-head/200");
  // The counter-check: a 200 ms delay within the limit must not fail.
  req.timeout = 10s;
  EXPECT_TRUE(fetch(*client, req).has_value());
}

TEST_F(HttpClientTest, RedirectFromHttpsToHttpOnlyWhenAllowed) {
  auto client = trusting_client();
  const std::string target = http_url("/fixed/8");
  auto req = request(https_url("/redirect-to?url=" + target));
  auto refused = client->get(req);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, HttpErrorKind::redirect);
  EXPECT_EQ(refused.error().failure, HttpFailure::bad_redirect);
  // Names the HTTPS address that sent the redirect, unlike the redirect limit, which names the
  // target.
  EXPECT_EQ(refused.error().text(), "error following redirect for url (" + req.url + ")");

  req.allow_insecure_redirects = true;
  auto body = fetch(*client, req);
  ASSERT_TRUE(body.has_value()) << body.error().text();
  EXPECT_EQ(body->bytes, pattern(8));

  // A later hop is checked as well as the first.
  auto chained = request(https_url("/redirect-to?url=" + https_url("/redirect-to?url=" + target)));
  // This new request has allow_insecure_redirects at its default, false. The hop from HTTPS to
  // HTTPS is fine, and the second one, down to HTTP, must be what stops it.
  ASSERT_FALSE(client->get(chained).has_value());
}

TEST_F(HttpClientTest, BodyLimitRefusesAnnouncedAndStreamedExcess) {
  struct Case {
    const char* path;
    std::uint64_t limit;
    bool refused;
    bool before_any_chunk;  // refused on the announced length alone
  };
  // The limit is inclusive: 100 bytes pass a limit of 100 and 101 do not. The announced
  // 1099511627776 bytes (2^40) exceed the limit of 2^30, so that case is settled without receiving
  // them. Where no length is announced, the excess shows only while counting, so some chunks may
  // already have been delivered.
  const Case cases[] = {
      {"/fixed/100", 100, false, false},
      {"/chunked/100?size=7", 100, false, false},
      {"/fixed/101", 100, true, true},
      {"/announce/1099511627776", std::uint64_t{1} << 30, true, true},
      {"/chunked/300000?size=7000", 100000, true, false},
      {"/no-length/300000", 100000, true, false},
      {"/endless", 1 << 20, true, false},
  };
  auto client = system_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = request(http_url(c.path));
    req.max_body_bytes = c.limit;
    auto response = client->get(req);
    // Even a length known to be too large doesn't fail get; the refusal comes from read_body, so
    // status and headers stay readable.
    ASSERT_TRUE(response.has_value()) << response.error().text();
    std::uint64_t delivered = 0;
    auto read = response->read_body([&](std::span<const std::byte> chunk) {
      delivered += chunk.size();
      return true;
    });
    // Holds for refused bodies too: the callback never sees more than the limit in total.
    EXPECT_LE(delivered, c.limit);
    if (!c.refused) {
      EXPECT_TRUE(read.has_value());
      // Each accepted case has a body exactly as long as its limit, so the limit doubles as the
      // expected size.
      EXPECT_EQ(delivered, c.limit);
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, HttpErrorKind::body);
    EXPECT_EQ(read.error().failure, HttpFailure::too_large);
    EXPECT_EQ(read.error().text(), "request or response body error for url (" + req.url + ")");
    if (c.before_any_chunk) {
      EXPECT_EQ(delivered, 0U);
    }
  }
}

// Without an overall timeout a server that goes quiet is cut off by the low-speed limit (head or
// body) and one that never finishes the handshake by the connect limit. The servers below stay
// quiet for 30 s; both limits are set to one second here.
TEST_F(HttpClientTest, QuietServersAreCutOffWithoutATimeout) {
  // Serves the last two cases below and must stay alive until the loop is done.
  test::SilentListener silent;
  struct Case {
    std::string url;
    // Chooses the phase that must time out: get when false, reading the body when true.
    bool head_arrives;
  };
  const Case cases[] = {
      {http_url("/slow-head/30000"), false},
      {http_url("/slow-body/30000"), true},
      {"http://127.0.0.1:" + std::to_string(silent.port()) + "/", false},
      {"https://127.0.0.1:" + std::to_string(silent.port()) + "/", false},
  };
  // No test CA is needed for the https case, as the silent listener never gets as far as sending a
  // certificate.
  auto client = system_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto req = request(c.url);
    // Both limits are set for every case and no overall timeout is, so whichever phase stalls, one
    // of these two has to end it.
    req.connect_timeout = 1s;
    req.low_speed_timeout = 1s;
    auto response = client->get(req);
    if (!c.head_arrives) {
      ASSERT_FALSE(response.has_value());
      EXPECT_EQ(response.error().failure, HttpFailure::timeout) << response.error().detail;
      EXPECT_EQ(response.error().text(), "error sending request for url (" + req.url + ")");
      continue;
    }
    ASSERT_TRUE(response.has_value()) << response.error().text();
    auto body = response->read_text();
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().failure, HttpFailure::timeout) << body.error().detail;
    EXPECT_EQ(body.error().text(), "request or response body error for url (" + req.url + ")");
  }
}

// Other tests lean on these defaults: the HTTPS to HTTP redirect is refused, for one, without the
// request asking for it.
TEST_F(HttpClientTest, QuietLimitsDefaultToAMinute) {
  const HttpRequest defaults;
  EXPECT_EQ(defaults.low_speed_timeout, std::chrono::minutes(1));
  EXPECT_LE(defaults.connect_timeout, std::chrono::minutes(1));
  EXPECT_FALSE(defaults.allow_insecure_redirects);
  EXPECT_FALSE(defaults.max_body_bytes.has_value());
}

TEST_F(HttpClientTest, BodyCutShortIsABodyError) {
  auto client = system_client();
  HttpResponse head(0, "", {}, "", nullptr);
  auto body = fetch(*client, request(http_url("/truncated/100000")), &head);
  ASSERT_FALSE(body.has_value());
  // The head arrived intact, so the status is there although fetch returned an error. Without the
  // truncated_body failure a caller could take the partial data for the whole.
  EXPECT_EQ(head.status(), 200);
  EXPECT_EQ(body.error().kind, HttpErrorKind::body);
  EXPECT_EQ(body.error().failure, HttpFailure::truncated_body);
  EXPECT_EQ(body.error().text(), "request or response body error for url (" + http_url("/truncated/100000") + ")");
}

TEST_F(HttpClientTest, StoppingEarlyIsNotAnError) {
  auto client = system_client();
  auto response = client->get(request(http_url("/fixed/5000000")));
  ASSERT_TRUE(response.has_value());
  std::size_t calls = 0;
  // The first call returns true (1 < 2) and the second false, which ends the read. That counts as
  // success although most of the 5000000 bytes were not delivered, and a count of exactly 2 shows
  // the callback isn't called again after returning false.
  EXPECT_TRUE(response->read_body([&](std::span<const std::byte>) { return ++calls < 2; }).has_value());
  EXPECT_EQ(calls, 2U);
}

TEST_F(HttpClientTest, ConnectionRefused) {
  auto client = system_client();
  // Kept in a variable because each closed_port() call may give another port, and the error text
  // must match the one requested.
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  auto response = client->get(request(url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().failure, HttpFailure::connect);
  EXPECT_EQ(response.error().text(), "error sending request for url (" + url + ")");
}

// trust_test_ca picks the client, host decides whether the certificate's name fits, and the two
// accept flags go into the request.
struct TlsCase {
  const char* name;
  bool trust_test_ca;
  const char* host;
  bool accept_invalid_certs;
  bool accept_invalid_hostnames;
  bool succeeds;
};

TEST_F(HttpClientTest, CertificateChecks) {
  // Issuer and host name are separate checks. Relaxing host names does not let an unknown CA
  // through, and trusting the CA does not excuse a wrong name.
  const TlsCase cases[] = {
      {"unknown CA refused", false, "localhost", false, false, false},
      {"unknown CA, host names relaxed: still refused", false, "localhost", false, true, false},
      {"unknown CA accepted when certificates are not checked", false, "localhost", true, false, true},
      {"trusted CA", true, "localhost", false, false, true},
      {"trusted CA, certificate for another name", true, "127.0.0.1", false, false, false},
      {"trusted CA, other name accepted when host names are relaxed", true, "127.0.0.1", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = c.trust_test_ca ? trusting_client() : system_client();
    auto req = request(https_url("/fixed/10", c.host));
    req.accept_invalid_certs = c.accept_invalid_certs;
    req.accept_invalid_hostnames = c.accept_invalid_hostnames;
    auto body = fetch(*client, req);
    if (c.succeeds) {
      ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
      EXPECT_EQ(body->bytes, pattern(10));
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
  // Sum of Rss over the library's executable mappings.
  std::uint64_t code = 0;
  // Sum of Private_Dirty and Shared_Dirty over all of the library's mappings, executable or not.
  std::uint64_t written = 0;
};

// smaps gives each mapping a header line with address range, permissions and path, followed by
// lines of counters. inside and code are set by a header and apply to the counters up to the next
// one. A library that isn't mapped gives zeros.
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
    // A header starts with an address range such as 7f00-7f10; counter lines start with a name
    // ending in a colon.
    if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, device, inode, path;
      fields >> perms >> offset >> device >> inode >> path;
      // The slash ties the match to the start of a file name, while the end is left open:
      // "libcurl.so" also finds /usr/lib/libcurl.so.4. A mapping without a path leaves path empty
      // and so never matches.
      inside = path.find("/" + library) != std::string::npos;
      // Permissions read like "r-xp", with the execute flag at index 2.
      code = perms.size() > 2 && perms[2] == 'x';
    } else if (inside && first == "Rss:" && code) {
      // For "Rss: 120 kB" this reads 120; the unit is left unread.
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
TEST_F(HttpClientTest, ReleasedClientCodeComesBackForTheNextRequest) {
  auto client = trusting_client();
  // Runs the client's code once so that its pages are in memory and there is something to release.
  auto first = fetch(*client, request(https_url("/fixed/100000")));
  ASSERT_TRUE(first.has_value()) << first.error().detail;

  const Resident curl_before = resident_kib("libcurl.so");
  const Resident crypto_before = resident_kib("libcrypto.so");
  // Guards against an empty pass: with little code resident beforehand, or a library not found at
  // all, the small figures after the release would prove nothing.
  ASSERT_GT(curl_before.code, 64U);
  ASSERT_GT(crypto_before.code, 64U);
  release_http_client_code();
  // Measured right after the release and before another request, which would bring pages back in.
  const Resident curl_after = resident_kib("libcurl.so");
  const Resident crypto_after = resident_kib("libcrypto.so");
  EXPECT_LE(curl_after.code, 8U) << "of " << curl_before.code;
  EXPECT_LE(crypto_after.code, 8U) << "of " << crypto_before.code;
  EXPECT_EQ(curl_after.written, curl_before.written);
  EXPECT_EQ(crypto_after.written, crypto_before.written);

  const auto fresh = trusting_client();
  // Both a client made before the release and one made after it must work.
  for (HttpClient* made : {client.get(), fresh.get()}) {
    auto again = fetch(*made, request(https_url("/fixed/3000000")));
    ASSERT_TRUE(again.has_value()) << again.error().detail;
    EXPECT_TRUE(again->bytes == pattern(3000000));
  }
  // The temporary client lives until the end of this statement, and fetch returns the body by
  // value, so plain stays valid afterwards.
  auto plain = fetch(*system_client(), request(http_url("/fixed/9234")));
  ASSERT_TRUE(plain.has_value()) << plain.error().detail;
  EXPECT_EQ(plain->bytes, pattern(9234));
  // An empty name matches no library rather than every one.
  const std::string_view empty[] = {""};
  EXPECT_EQ(release_library_code(empty), 0U);
}

TEST_F(HttpClientTest, ProxyFromSettingsCarriesTheRequest) {
  auto client = system_client();
  // The test server answers absolute-form requests too, so it can stand in for a proxy: the name
  // below cannot be resolved, so only a request sent through the proxy can succeed.
  auto req = request("http://update.quillbox.invalid/fixed/12");
  req.proxy = ProxySettings::fixed("127.0.0.1:" + std::to_string(http_server().port())).value();
  auto body = fetch(*client, req);
  ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
  EXPECT_EQ(body->bytes, pattern(12));

  // Nothing listens there, so a request sent through this proxy fails. Below, success therefore
  // shows that the proxy was bypassed and failure that it was used.
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(closed_port());
  // Feeds the settings from a map instead of the process's real environment. The inner lambda
  // holds its own copy of values, so it doesn't depend on the parameter's lifetime.
  auto environment = [&](std::map<std::string, std::string> values) {
    return ProxySettings::from_environment([values](std::string_view name) -> std::optional<std::string> {
      const auto it = values.find(std::string(name));
      return it == values.end() ? std::nullopt : std::optional(it->second);
    });
  };
  req.url = http_url("/fixed/12");
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}});
  EXPECT_FALSE(fetch(*client, req).has_value());
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}, {"NO_PROXY", "127.0.0.1"}});
  EXPECT_TRUE(fetch(*client, req).has_value());
  // REQUEST_METHOD marks a CGI process, where HTTP_PROXY can stem from a request's Proxy header;
  // the variable is then ignored and the request goes direct.
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}, {"REQUEST_METHOD", "GET"}});
  EXPECT_TRUE(fetch(*client, req).has_value());
  // HTTPS_PROXY has no say over an http address.
  req.proxy = environment({{"HTTPS_PROXY", dead_proxy}});
  EXPECT_TRUE(fetch(*client, req).has_value());
}

TEST_F(HttpClientTest, RequestsThatCannotBeBuilt) {
  auto client = system_client();
  auto not_http = client->get(request("ftp://127.0.0.1/file"));
  ASSERT_FALSE(not_http.has_value());
  EXPECT_EQ(not_http.error().text(), "builder error for url (ftp://127.0.0.1/file)");

  auto req = request(http_url("/echo"));
  // Sent as it stands, the line break would end this field and start a second header, so the
  // request is refused as a whole.
  req.headers.add("X-Bad", "split\r\nInjected: yes");
  auto injected = client->get(req);
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().kind, HttpErrorKind::builder);
  // Removes the bad value, so that the space in the next field's name is the only reason left to
  // refuse.
  req.headers.clear();
  req.headers.add("Bad Name", "v");
  EXPECT_FALSE(client->get(req).has_value());
}

TEST(HttpHelpers, AnnouncedContentLength) {
  // One leading plus is accepted; any other character that isn't a digit spoils the whole value.
  // 18446744073709551615 is the largest 64-bit number, and one more gives no length instead of
  // wrapping to 0. The literal before "1" is split because a hex escape would otherwise swallow
  // that digit.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"123", 123},  {"+123", 123}, {"0", 0},  {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt}, {"-1", std::nullopt}, {"12a", std::nullopt},
      {"", std::nullopt}, {"1 2", std::nullopt}, {"\xC3\xA9" "1", std::nullopt}, {"++1", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    HttpHeaders headers;
    headers.add("content-LENGTH", value);
    EXPECT_EQ(announced_content_length(headers), expected);
  }
  EXPECT_EQ(announced_content_length(HttpHeaders{}), std::nullopt);
}

TEST(HttpHelpers, HeaderFields) {
  // 0xC5 and 0xE5 differ by 0x20, just as ASCII upper and lower case do, so folding done by that
  // bit alone would wrongly match the last name with the lookup below.
  HttpHeaders headers = {{"Accept", "a"}, {"X-Twice", "1"}, {"x-TWICE", "2"}, {"X-Twic\xC5", "3"}};
  EXPECT_EQ(*headers.find("ACCEPT"), "a");
  EXPECT_EQ(*headers.find("x-twice"), "1") << "the first";
  EXPECT_EQ(headers.combined("X-TWICE"), "1, 2") << "in order; only ASCII letters fold";
  EXPECT_EQ(headers.combined("x-twic\xE5"), std::nullopt);
  // A name that is only the beginning of a field's name doesn't match.
  EXPECT_EQ(headers.combined("X-Twic"), std::nullopt);

  headers.set("x-twice", "3");
  EXPECT_EQ(headers, (HttpHeaders{{"Accept", "a"}, {"X-Twice", "3"}, {"X-Twic\xC5", "3"}}))
      << "the first keeps its place and casing, repeats go";
  // A name not yet present is appended at the end.
  headers.set("Added", "4");
  headers.remove("ACCEPT");
  EXPECT_EQ(headers, (HttpHeaders{{"X-Twice", "3"}, {"X-Twic\xC5", "3"}, {"Added", "4"}}));
}

TEST(HttpHelpers, ErrorTexts) {
  const std::pair<HttpErrorKind, const char*> cases[] = {
      {HttpErrorKind::builder, "builder error"},
      {HttpErrorKind::request, "error sending request"},
      {HttpErrorKind::body, "request or response body error"},
      {HttpErrorKind::decode, "error decoding response body"},
      {HttpErrorKind::redirect, "error following redirect"},
      {HttpErrorKind::upgrade, "error upgrading connection"},
  };
  for (const auto& [kind, text] : cases) {
    // Without an address the " for url (...)" part is left out altogether.
    EXPECT_EQ((HttpError{kind, HttpFailure::other, "", ""}.text()), text);
    EXPECT_EQ((HttpError{kind, HttpFailure::other, "https://a.example/x", ""}.text()),
              std::string(text) + " for url (https://a.example/x)");
  }
  EXPECT_EQ(standard_reason_phrase(404), "Not Found");
  EXPECT_EQ(standard_reason_phrase(599), std::nullopt);
}

}  // namespace
}  // namespace quillbox::base
