// SPDX-License-Identifier: MIT
// What every HTTP client promises, run against the platform's own against real loopback servers
// (tools/https_test_server.py): libcurl in the Linux build, WinHTTP under Wine in the Windows
// build. The back end's own set-up and cases are in http_client_curl_test.cpp and
// http_client_winhttp_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "base/http/http_client.hpp"
#include "http_test_servers.hpp"

namespace quillbox::base {
namespace {

using namespace std::chrono_literals;
using http_test::http_url;
using http_test::https_url;
using http_test::pattern;

// Sends requests to loopback servers and checks what comes back: bodies, statuses, redirects, time
// and size limits, certificates, proxies and requests that cannot be built. The fixture skips its
// tests when the servers cannot be used, and it prepares clients and requests. Work runs in two
// stages that fail separately: get() yields a response head or an error, then read_body or
// read_text draws the body from that response. Error texts name the stage and the URL, while kind
// and failure tell the cause. Body gathers what fetch receives, with the number of chunks it came
// in.
struct Body {
  std::string bytes;
  std::size_t chunks = 0;
};

class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip inside SetUp keeps the test body from running, so a machine without the servers
    // reports skipped tests instead of failed ones.
    if (auto why = http_test::servers_unavailable()) GTEST_SKIP() << "no loopback server: " << *why;
  }

  static HttpRequest request(std::string url) {
    HttpRequest out;
    out.url = std::move(url);
    out.user_agent = "quillbox-test/1.0";
    // Relaxes the certificate check for the test server. A test about certificate checking must
    // start from checked_request instead, or it would prove nothing.
    http_test::let_test_certificate_pass(out);
    return out;
  }
  // Checks certificates against the system's roots alone: the test server's are unknown there.
  static HttpRequest checked_request(std::string url) {
    HttpRequest out;
    out.url = std::move(url);
    out.user_agent = "quillbox-test/1.0";
    return out;
  }
  static std::unique_ptr<HttpClient> https_client() { return http_test::https_client(); }
  static std::unique_ptr<HttpClient> system_client() { return make_http_client().value(); }

  // Runs both stages and returns the first error met. If head is given, it receives the response
  // once the body has been read; when get() itself fails, head is left untouched.
  static result<Body, HttpError> fetch(HttpClient& client, const HttpRequest& req, HttpResponse* head = nullptr) {
    auto response = client.get(req);
    if (!response) return unexpected(std::move(response).error());
    Body body;
    auto read = response->read_body([&](std::span<const std::byte> chunk) {
      // A client must not hand over empty chunks, so code that receives them need not treat an
      // empty one as the end.
      EXPECT_FALSE(chunk.empty());
      body.bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      ++body.chunks;
      // True asks for more; false would end the transfer early without an error.
      return true;
    });
    // The move has to come after read_body, which still needs the response, and before the error
    // check, so that a caller can see the status of a response whose body failed.
    // BodyCutShortIsABodyError depends on that.
    if (head != nullptr) *head = std::move(*response);
    if (!read) return unexpected(std::move(read).error());
    return body;
  }
};

// One route with the body size expected from it. announced says whether the response must carry a
// usable Content-Length, and https picks the server.
struct BodyCase {
  const char* path;
  std::size_t size;
  bool announced;
  bool https;
};

// Deriving from the fixture brings its SetUp skip and request helpers to the parameterised test.
class HttpBodies : public HttpClientTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(HttpBodies, StreamsTheWholeBody) {
  const auto& c = GetParam();
  auto client = https_client();
  auto response = client->get(request(c.https ? https_url(c.path) : http_url(c.path)));
  ASSERT_TRUE(response.has_value()) << response.error().text() << " / " << response.error().detail;
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->reason(), "OK");
  // A body of unknown length must give no value rather than zero; /fixed/0 does announce a length,
  // and that length is 0.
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
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of body; the size check
  // before it gives the useful number.
  EXPECT_TRUE(body == pattern(c.size));
  // Small bodies may well arrive in one chunk, so this applies just to the rows of 3000000 and
  // 5000000 bytes.
  if (c.size > 1000000) {
    EXPECT_GT(chunks, 1U);  // streamed, not handed over in one piece
  }
}

// The rows cover announced, chunked and unannounced lengths over plain HTTP, then announced and
// chunked ones over HTTPS. The sizes start at an empty body and a single byte.
INSTANTIATE_TEST_SUITE_P(
    Routes, HttpBodies,
    testing::Values(BodyCase{"/fixed/0", 0, true, false}, BodyCase{"/fixed/1", 1, true, false},
                    BodyCase{"/fixed/9234", 9234, true, false}, BodyCase{"/fixed/5000000", 5000000, true, false},
                    BodyCase{"/chunked/300000?size=7000", 300000, false, false},
                    BodyCase{"/no-length/70000", 70000, false, false}, BodyCase{"/fixed/100000", 100000, true, true},
                    BodyCase{"/chunked/100000", 100000, false, true}, BodyCase{"/fixed/3000000", 3000000, true, true}));

TEST_F(HttpClientTest, NonSuccessStatusesAreResponses) {
  auto client = system_client();
  // An error status is still a response: get() fails when no usable answer arrives, not because
  // the server said 404 or 500. Callers have to check status() themselves.
  for (const int status : {201, 204, 400, 404, 500, 503}) {
    SCOPED_TRACE(status);
    auto response = client->get(request(http_url("/status/" + std::to_string(status))));
    ASSERT_TRUE(response.has_value()) << response.error().text();
    EXPECT_EQ(response->status(), status);
    EXPECT_EQ(response->reason(), standard_reason_phrase(status).value());
    auto text = response->read_text();
    ASSERT_TRUE(text.has_value());
    // HTTP allows no body on a 204, so its text is empty, and reading it must still succeed.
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
  EXPECT_EQ(*response->headers().find("content-type"), "application/json");
  const auto echo = nlohmann::json::parse(response->read_text().value());
  std::map<std::string, std::string> seen;
  // The server echoes headers as name and value pairs. Lookups in the map match the exact case of
  // the name, and a name sent twice would leave just its later value.
  for (const auto& field : echo["headers"]) seen[field[0].get<std::string>()] = field[1].get<std::string>();
  EXPECT_EQ(seen["User-Agent"], "quillbox-test/1.0");
  EXPECT_EQ(seen["Accept"], "application/json");
  EXPECT_EQ(seen["X-Quillbox-Test"], "value with spaces");
  EXPECT_EQ(seen.count("Accept-Encoding"), 0U);  // bodies arrive as sent, never re-encoded
}

TEST_F(HttpClientTest, FollowsRedirects) {
  auto client = https_client();
  for (const char* path : {"/redirect/3", "/redirect/3?absolute=1", "/redirect/2?code=301", "/redirect/2?code=303",
                           "/redirect/2?code=307", "/redirect/2?code=308"}) {
    SCOPED_TRACE(path);
    // A placeholder that fetch overwrites. Its status 0 cannot be mistaken for the 200 expected
    // below.
    HttpResponse final_response(0, "", {}, "", nullptr);
    auto body = fetch(*client, request(http_url(path)), &final_response);
    ASSERT_TRUE(body.has_value()) << body.error().text();
    EXPECT_EQ(final_response.status(), 200);
    EXPECT_EQ(body->bytes, pattern(16));
    // url() reports where the chain ended, not the address that was asked for.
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
  auto loop = client->get(request(http_url("/loop")));
  ASSERT_FALSE(loop.has_value());
  EXPECT_EQ(loop.error().kind, HttpErrorKind::redirect);
  // Going over the limit has its own failure value, which callers can tell from bad_redirect, the
  // refusal of a step down to plain HTTP.
  EXPECT_EQ(loop.error().failure, HttpFailure::too_many_redirects);
  EXPECT_EQ(loop.error().text(), "error following redirect for url (" + http_url("/loop") + ")");

  // /redirect/2 answers with three redirects: to /redirect/1, /redirect/0 and /fixed/16.
  auto req = request(http_url("/redirect/2"));
  // The limit counts redirects that may be followed, so three redirects pass with a limit of 3.
  req.max_redirects = 3;
  EXPECT_TRUE(client->get(req).has_value());
  // With a limit of 2 the third redirect is refused, and the error names its target, /fixed/16,
  // rather than the address first requested.
  req.max_redirects = 2;
  auto limited = client->get(req);
  ASSERT_FALSE(limited.has_value());
  EXPECT_EQ(limited.error().text(), "error following redirect for url (" + http_url("/fixed/16") + ")");
  // Zero does not mean unlimited, nor does it hand the 3xx answer to the caller: the first
  // redirect is already an error.
  req.max_redirects = 0;
  EXPECT_FALSE(client->get(req).has_value());

  // The first URL is fine and the target is not, so this is a redirect error; an ftp address in
  // the request itself gives a builder error.
  auto bad_scheme = client->get(request(http_url("/redirect-to?url=ftp://127.0.0.1/x")));
  ASSERT_FALSE(bad_scheme.has_value());
  EXPECT_EQ(bad_scheme.error().kind, HttpErrorKind::redirect);
}

TEST_F(HttpClientTest, TimeoutCoversHeadAndBody) {
  auto client = system_client();
  auto req = request(http_url("/slow-head/5000"));
  // The head is held back longer than this, so get() fails and the text speaks of sending the
  // request.
  req.timeout = 300ms;
  auto head = client->get(req);
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error().failure, HttpFailure::timeout) << head.error().detail;
  EXPECT_EQ(head.error().text(), "error sending request for url (" + req.url + ")");

  req.url = http_url("/slow-body/8000");
  // Here the head arrives in time and get() succeeds, but the time set for the whole request runs
  // out during the body. The failure is again timeout; it now surfaces from read_text with the
  // text for body errors.
  req.timeout = 3000ms;
  auto response = client->get(req);
  ASSERT_TRUE(response.has_value()) << response.error().text();
  auto body = response->read_text();
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().failure, HttpFailure::timeout) << body.error().detail;
  EXPECT_EQ(body.error().text(), "request or response body error for url (" + req.url + ")");

  // A slow answer inside the limit must pass, which shows that delay alone is not treated as a
  // failure.
  req.url = http_url("/slow-head/200");
  req.timeout = 10s;
  EXPECT_TRUE(fetch(*client, req).has_value());
}

TEST_F(HttpClientTest, RedirectFromHttpsToHttpOnlyWhenAllowed) {
  auto client = https_client();
  const std::string target = http_url("/fixed/8");
  auto req = request(https_url("/redirect-to?url=" + target));
  auto refused = client->get(req);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, HttpErrorKind::redirect);
  EXPECT_EQ(refused.error().failure, HttpFailure::bad_redirect) << refused.error().detail;
  // The error names the HTTPS address that was requested, not the plain HTTP target. That differs
  // from the redirect limit, where the refused target is named.
  EXPECT_EQ(refused.error().text(), "error following redirect for url (" + req.url + ")");

  // Permission is given per request, so the same client that just refused this redirect now
  // follows it.
  req.allow_insecure_redirects = true;
  auto body = fetch(*client, req);
  ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
  EXPECT_EQ(body->bytes, pattern(8));

  // A later hop is checked as well as the first.
  auto chained = request(https_url("/redirect-to?url=" + https_url("/redirect-to?url=" + target)));
  // The first hop stays on HTTPS and the second drops to HTTP. A fresh request is used, because
  // req above now allows the step down.
  ASSERT_FALSE(client->get(chained).has_value());
}

TEST_F(HttpClientTest, BodyLimitRefusesAnnouncedAndStreamedExcess) {
  struct Case {
    const char* path;
    std::uint64_t limit;
    bool refused;
    bool before_any_chunk;  // refused on the announced length alone
  };
  // The limit is inclusive: 100 bytes pass a limit of 100 and 101 do not. The /announce row claims
  // 2^40 bytes against a limit of 2^30. Chunked and unannounced bodies have no length to judge
  // beforehand, so they can be refused only while bytes are arriving.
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
    // Even a body that is too large gives a successful get(); the limit takes effect in read_body.
    ASSERT_TRUE(response.has_value()) << response.error().text() << " / " << response.error().detail;
    std::uint64_t delivered = 0;
    auto read = response->read_body([&](std::span<const std::byte> chunk) {
      delivered += chunk.size();
      return true;
    });
    // This holds for refused bodies as well: the callback may get data up to the limit but not a
    // byte beyond it, so a receiver can size its storage by the limit.
    EXPECT_LE(delivered, c.limit);
    if (!c.refused) {
      EXPECT_TRUE(read.has_value());
      // This works because the accepted rows have bodies exactly as long as their limit; a new
      // accepted row has to keep to that.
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

// Without an overall timeout a server that goes quiet is cut off by the low-speed limit, head or
// body. The server stays quiet for 30 s; the limits are set to one second here.
TEST_F(HttpClientTest, QuietServersAreCutOffWithoutATimeout) {
  struct Case {
    std::string url;
    bool head_arrives;
  };
  const Case cases[] = {
      {http_url("/slow-head/30000"), false},
      {http_url("/slow-body/30000"), true},
  };
  auto client = system_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto req = request(c.url);
    req.connect_timeout = 1s;
    // The overall timeout is left unset, so a server that goes silent has to be caught by this
    // limit. Both stages report the same failure as an overall timeout, and the text tells whether
    // the head or the body was being awaited.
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

TEST_F(HttpClientTest, BodyCutShortIsABodyError) {
  auto client = system_client();
  HttpResponse head(0, "", {}, "", nullptr);
  auto body = fetch(*client, request(http_url("/truncated/100000")), &head);
  ASSERT_FALSE(body.has_value());
  // The head was complete and is kept, so a 200 does not prove that the body arrived whole.
  EXPECT_EQ(head.status(), 200);
  EXPECT_EQ(body.error().kind, HttpErrorKind::body) << body.error().detail;
  // Ending short has its own failure value. Without it, a partial download could pass for a
  // finished one.
  EXPECT_EQ(body.error().failure, HttpFailure::truncated_body) << body.error().detail;
  EXPECT_EQ(body.error().text(), "request or response body error for url (" + http_url("/truncated/100000") + ")");
}

TEST_F(HttpClientTest, StoppingEarlyIsNotAnError) {
  auto client = system_client();
  auto response = client->get(request(http_url("/fixed/5000000")));
  ASSERT_TRUE(response.has_value());
  std::size_t calls = 0;
  // The first call returns true because 1 < 2, the second returns false because 2 < 2 does not
  // hold. The read then ends with success, and the callback must not be called a third time.
  EXPECT_TRUE(response->read_body([&](std::span<const std::byte>) { return ++calls < 2; }).has_value());
  EXPECT_EQ(calls, 2U);
}

TEST_F(HttpClientTest, ConnectionRefused) {
  auto client = system_client();
  // Nothing listens on this port, so the connection attempt itself fails and no request is sent.
  const std::string url = "http://127.0.0.1:" + std::to_string(http_test::closed_port()) + "/";
  auto response = client->get(request(url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().failure, HttpFailure::connect) << response.error().detail;
  EXPECT_EQ(response.error().text(), "error sending request for url (" + url + ")");
}

TEST_F(HttpClientTest, UnknownCertificateRefusedUnlessAccepted) {
  auto client = system_client();
  auto req = checked_request(https_url("/fixed/10"));
  auto refused = fetch(*client, req);
  ASSERT_FALSE(refused.has_value());
  // The handshake comes before any response, so the refusal is a request error from get(), not a
  // body error.
  EXPECT_EQ(refused.error().kind, HttpErrorKind::request);
  EXPECT_EQ(refused.error().failure, HttpFailure::tls) << refused.error().detail;
  EXPECT_EQ(refused.error().text(), "error sending request for url (" + req.url + ")");

  // The same client and the same request now succeed, so the choice belongs to the request and an
  // earlier refusal does not stick to the client.
  req.accept_invalid_certs = true;
  auto accepted = fetch(*client, req);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().text() << " / " << accepted.error().detail;
  EXPECT_EQ(accepted->bytes, pattern(10));
}

TEST_F(HttpClientTest, ProxyFromSettingsCarriesTheRequest) {
  auto client = system_client();
  // The test server answers absolute-form requests too, so it can stand in for a proxy: the name
  // below cannot be resolved, so only a request sent through the proxy can succeed.
  auto req = request("http://update.quillbox.invalid/fixed/12");
  // The proxy is given as host and port without a scheme, and this form has to be accepted.
  req.proxy = ProxySettings::fixed("127.0.0.1:" + std::to_string(http_test::http_port())).value();
  auto body = fetch(*client, req);
  ASSERT_TRUE(body.has_value()) << body.error().text() << " / " << body.error().detail;
  EXPECT_EQ(body->bytes, pattern(12));

  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(http_test::closed_port());
  auto environment = [&](std::map<std::string, std::string> values) {
    // The lookup captures the map by copy because the parameter ends with this call; a reference
    // would dangle if the lookup were used later.
    return ProxySettings::from_environment([values](std::string_view name) -> std::optional<std::string> {
      const auto it = values.find(std::string(name));
      return it == values.end() ? std::nullopt : std::optional(it->second);
    });
  };
  req.url = http_url("/fixed/12");
  // Nothing listens at the proxy's port, so in these four cases a failure means the proxy was used
  // and a success means it was bypassed.
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}});
  EXPECT_FALSE(fetch(*client, req).has_value());
  // NO_PROXY lists the host being asked for, which sends the request there directly.
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}, {"NO_PROXY", "127.0.0.1"}});
  EXPECT_TRUE(fetch(*client, req).has_value());
  // REQUEST_METHOD marks a CGI process, where a caller's Proxy header turns up as HTTP_PROXY. The
  // variable is therefore ignored there.
  req.proxy = environment({{"HTTP_PROXY", dead_proxy}, {"REQUEST_METHOD", "GET"}});
  EXPECT_TRUE(fetch(*client, req).has_value());
  // HTTPS_PROXY applies to https addresses, so a plain http request goes direct.
  req.proxy = environment({{"HTTPS_PROXY", dead_proxy}});
  EXPECT_TRUE(fetch(*client, req).has_value());
}

TEST_F(HttpClientTest, RequestsThatCannotBeBuilt) {
  auto client = system_client();
  auto not_http = client->get(request("ftp://127.0.0.1/file"));
  ASSERT_FALSE(not_http.has_value());
  EXPECT_EQ(not_http.error().text(), "builder error for url (ftp://127.0.0.1/file)");

  auto req = request(http_url("/echo"));
  // A line break in a value would end this header and start another of the sender's choosing. The
  // request must be refused before it is sent, which the builder kind below shows.
  req.headers.add("X-Bad", "split\r\nInjected: yes");
  auto injected = client->get(req);
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().kind, HttpErrorKind::builder);
  // The bad value has to go first, or it would make the next request fail and hide whether the
  // name is checked.
  req.headers.clear();
  // Header names may not contain spaces, so a harmless value does not rescue this one.
  req.headers.add("Bad Name", "v");
  EXPECT_FALSE(client->get(req).has_value());
}

}  // namespace
}  // namespace quillbox::base
