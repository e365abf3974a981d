// SPDX-License-Identifier: MIT
// The update client against loopback servers that misbehave: certificates that must not be
// trusted, redirect loops, bodies cut short and error statuses.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gtk/http/http_client_curl.hpp"
#include "loopback_server.hpp"
#include "base/task_pool.hpp"
#include "bridge/command/command_invocation.hpp"
#include "bridge/event/event_service.hpp"
#include "update/download.hpp"
#include "update/updater_service.hpp"
#include "update/update_client.hpp"
#include "update_test_fakes.hpp"

namespace quillbox::update {
namespace {

namespace fs = std::filesystem;

// ASSERT_EQ needs a function returning void, and on failure it leaves only run_shell; the caller
// goes on with its next command. The failed command is printed with the failure.
void run_shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// A throw-away CA in `folder` (ca.pem) and a "localhost" leaf certificate that expired a day ago.
// The HTTPS test server uses a leaf.pem/leaf.key it finds in its folder instead of making one.
void make_expired_certificate(const fs::path& folder) {
  fs::create_directories(folder);
  // Each run_shell call starts its own shell, so every command has to change folder again. The
  // path stands in single quotes: spaces are fine, but it must not contain a single quote.
  const std::string in = "cd '" + folder.string() + "' && ";
  // -nodes leaves the keys unencrypted, so openssl never stops to ask for a passphrase.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The CA itself is valid for two days, so the leaf's date is the only thing wrong with the
  // chain. It needs keyCertSign to be accepted as the issuer of the leaf.
  run_shell(in + "openssl req -x509 -new" + ec +
            " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Quillbox expired-leaf test CA'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null");
  // Without -x509 this yields only a signing request; the CA turns it into a certificate below.
  run_shell(in + "openssl req -new" + ec + " -keyout leaf.key -out leaf.csr -subj /CN=localhost 2>/dev/null");
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // openssl reads it. The name covers localhost and not 127.0.0.1.
  std::ofstream(folder / "leaf.ext") << "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n";
  // -days -1 puts the end of validity one day before now. -set_serial gives the serial directly,
  // so no serial file is needed.
  run_shell(in +
            "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days -1"
            " -extfile leaf.ext -out leaf.pem 2>/dev/null");
}

// The three servers and their folder are static and serve the whole suite, while GoogleTest builds
// a new fixture object, and so a new host, for each test. Config changes therefore last only for
// one test. A test normally sets flags on host->config, then calls check(), which builds a client
// against a loopback URL; the download tests fill in an UpdateInfo by hand and skip the check.
class UpdateAttackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps a proxy set in the environment from receiving the loopback requests. It has to be set
    // before the first client is made.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The process id keeps test processes running at the same time out of each other's folder. Ids
    // are reused, so a folder left by an earlier run is removed first.
    dir = fs::temp_directory_path() / ("quillbox-update-attack-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // Has to come before the `expired` server starts: that server uses the leaf files it finds in
    // its folder and would otherwise make its own.
    make_expired_certificate(dir / "expired");
    // Without a folder the server speaks plain HTTP; with one it speaks HTTPS and keeps its
    // certificates there.
    http = new test::LoopbackServer();
    https = new test::LoopbackServer(dir / "tls");
    expired = new test::LoopbackServer(dir / "expired");
  }
  static void TearDownTestSuite() {
    // The servers go before the folder that holds their certificates. Clearing the pointers leaves
    // no dangling address behind.
    delete http;
    delete https;
    delete expired;
    http = https = expired = nullptr;
    fs::remove_all(dir);
  }

  static std::string http_url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(http->port()) + path;
  }

  // A client that trusts the CA in `ca_folder` besides nothing else.
  static HttpClientFactory trusting(const fs::path& ca_folder) {
    // The lambda owns a copy of the path, so the factory can be stored in a client or in settings
    // and called later.
    return [ca = ca_folder / "ca.pem"] { return base::make_curl_http_client({.ca_file = ca}); };
  }

  // Replaces the endpoint list with this one URL but keeps every other config flag, so flags must
  // be set before the call. An empty factory leaves the choice of HTTP client to the update
  // client. Failures to build and failures to check come back through the same result; tests tell
  // them apart by kind or text.
  UpdateResult<std::optional<UpdateInfo>> check(const std::string& endpoint, HttpClientFactory factory = {}) {
    host->config.endpoints = {testing::url(endpoint)};
    UpdateCheckOptions options;
    options.http_client_factory = std::move(factory);
    auto client = UpdateClient::build(host, options);
    if (!client) return update_failure(client.error());
    return client->check();
  }

  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();

  static inline fs::path dir;
  static inline test::LoopbackServer* http = nullptr;
  static inline test::LoopbackServer* https = nullptr;
  static inline test::LoopbackServer* expired = nullptr;
};

TEST_F(UpdateAttackTest, CertificatesThatMustNotBeTrusted) {
  enum class Server { current, outdated };
  struct Case {
    const char* name;
    Server server;
    const char* host_name;
    bool trust_test_ca;
    bool accept_invalid_certs;
    bool accept_invalid_hostnames;
    // The expected outcome: true means the TLS handshake passes and the server's 204 is read.
    bool reaches_server;
  };
  // Each refused row has one defect. In the third the CA is trusted and only the name differs,
  // since the server is addressed as 127.0.0.1. The fourth shows that relaxing host names leaves
  // the check of the issuer in force. The last three repeat refused cases with the matching flag
  // set and must get through.
  const Case cases[] = {
      {"certificate from an unknown CA", Server::current, "localhost", false, false, false, false},
      {"expired certificate", Server::outdated, "localhost", true, false, false, false},
      {"certificate for another host", Server::current, "127.0.0.1", true, false, false, false},
      {"host names relaxed do not excuse an unknown CA", Server::current, "localhost", false, false, true, false},
      {"trusted, current and for this host", Server::current, "localhost", true, false, false, true},
      {"unknown CA with invalid certificates accepted", Server::current, "localhost", false, true, false, true},
      {"expired with invalid certificates accepted", Server::outdated, "localhost", true, true, false, true},
      {"other host with invalid host names accepted", Server::current, "127.0.0.1", true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::LoopbackServer& server = c.server == Server::current ? *https : *expired;
    // Picks the CA of the very server being contacted, so that with trust granted the expired
    // certificate can fail only on its date.
    const fs::path ca_folder = dir / (c.server == Server::current ? "tls" : "expired");
    const std::string endpoint =
        "https://" + std::string(c.host_name) + ":" + std::to_string(server.port()) + "/status/204";
    // All rows share one host, so both flags are written every time; otherwise a relaxed setting
    // would carry over into the next row.
    host->config.dangerous_accept_invalid_certs = c.accept_invalid_certs;
    host->config.dangerous_accept_invalid_hostnames = c.accept_invalid_hostnames;
    const auto found = check(endpoint, c.trust_test_ca ? trusting(ca_folder) : HttpClientFactory{});
    if (c.reaches_server) {
      ASSERT_TRUE(found.has_value()) << found.error().text();
      EXPECT_FALSE(found->has_value());  // the server's 204: nothing to install
    } else {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().kind(), UpdateErrorKind::http_client);
      // The text is the same for every kind of certificate failure and names only the URL, so the
      // kind and the URL are all that can be compared.
      EXPECT_EQ(found.error().text(), "error sending request for url (" + endpoint + ")");
    }
  }
}

TEST_F(UpdateAttackTest, CheckAgainstBrokenServers) {
  // The endpoints are plain http, which the client refuses to be built with unless this is set.
  host->config.dangerous_insecure_transport = true;
  struct Case {
    const char* name;
    std::string path;
    std::string error;  // empty: nothing to install
  };
  // The redirect errors name the URL first asked for, not the one redirected to, as the ftp row
  // shows. A 204 reached through a redirect counts like a direct one. The rows are built at run
  // time because the server's port is part of every URL.
  const Case cases[] = {
      {"redirect loop", "/loop", "error following redirect for url (" + http_url("/loop") + ")"},
      {"redirect to a scheme the client does not speak", "/redirect-to?url=ftp://127.0.0.1/x",
       "error following redirect for url (" + http_url("/redirect-to?url=ftp://127.0.0.1/x") + ")"},
      {"server error", "/status/500", "Could not fetch a valid release JSON from the remote"},
      {"manifest cut short", "/truncated/4000",
       "request or response body error for url (" + http_url("/truncated/4000") + ")"},
      // 64 MiB of blanks, far past the manifest cap, which stops reading after 4 MiB.
      {"endless manifest", "/endless?stop=67108864",
       "request or response body error for url (" + http_url("/endless?stop=67108864") + ")"},
      {"manifest announced above the cap", "/announce/5000000000",
       "request or response body error for url (" + http_url("/announce/5000000000") + ")"},
      {"redirect to no content", "/redirect-to?url=" + http_url("/status/204"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = check(http_url(c.path));
    if (c.error.empty()) {
      ASSERT_TRUE(found.has_value()) << found.error().text();
      EXPECT_FALSE(found->has_value());
    } else {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().text(), c.error);
    }
  }
}

// Every row ends in an error, since even a complete body carries no valid signature. What differs
// is how far the download got: on_finished runs once the whole body is in and within the limit,
// before the signature is looked at.
TEST_F(UpdateAttackTest, DownloadAgainstBrokenServers) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;
    bool finished;  // whether on_finished ran
    std::uint64_t limit = default_max_package_bytes;
  };
  // The message starts with a backtick; the rows append the limit in bytes and the closing one.
  const std::string too_large = "`Download refused: the package is larger than the limit of ";
  // The limit is inclusive: with 100000, a body of 100001 bytes is refused, while one of exactly
  // 100000 passes the size check and fails only at the signature. The announced 1099511627776 is
  // 1024 times the default limit of 1073741824, and 1 << 20 is the 1048576 in the endless row.
  const Case cases[] = {
      {"body cut short of its Content-Length", "/truncated/100000",
       "request or response body error for url (" + http_url("/truncated/100000") + ")", false},
      {"not found", "/status/404", "`Download request failed with status: 404 Not Found`", false},
      {"server error", "/status/503", "`Download request failed with status: 503 Service Unavailable`", false},
      {"status without a reason", "/status/599", "`Download request failed with status: 599 <unknown status code>`",
       false},
      {"redirect loop", "/loop", "error following redirect for url (" + http_url("/loop") + ")", false},
      {"unsigned bytes", "/fixed/3000", "Invalid encoding in minisign data", true},
      // Refused on the figure alone: nothing is read or reserved.
      {"package announced above the limit", "/announce/1099511627776", too_large + "1073741824 bytes`", false},
      {"endless package without a length", "/endless", too_large + "1048576 bytes`", false, 1 << 20},
      {"package without a length above the limit", "/no-length/300000", too_large + "100000 bytes`", false, 100000},
      {"package whose length is above the limit", "/fixed/100001", too_large + "100000 bytes`", false, 100000},
      {"package at the limit", "/fixed/100000", "Invalid encoding in minisign data", true, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled in by hand so that download() runs without a check before it. Designated initializers
    // must follow the order in which the members are declared.
    UpdateInfo info{.version = "2.0.0",
                    .current_version = "1.0.1",
                    .date = std::nullopt,
                    .notes = std::nullopt,
                    .target = "linux",
                    .download_url = testing::url(http_url(c.path)),
                    .signature = "dW50cnVzdGVkIGNvbW1lbnQ6IG5vdGhpbmcK",  // one line: "untrusted comment: nothing"
                    .raw_json = nullptr,
                    .settings = {}};
    info.settings.pubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IG5vdGhpbmcK";
    info.settings.max_package_bytes = c.limit;
    std::uint64_t received = 0;
    int finished = 0;
    DownloadProgress progress;
    // The callback gets the length of one chunk, so the test adds them up itself.
    progress.on_chunk = [&](std::uint64_t length, std::optional<std::uint64_t>) { received += length; };
    progress.on_finished = [&] { ++finished; };
    const auto bytes = download(info, progress);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().text(), c.error);
    EXPECT_EQ(finished, c.finished ? 1 : 0);
    // Holds for the endless body too: bytes beyond the limit are never reported as progress.
    EXPECT_LE(received, c.limit);
  }
}

// The process's address space in KiB (VmSize): what a reservation costs before a byte is
// written to it.
std::uint64_t address_space_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 tests for a prefix. "VmSize:" is 7 characters long; strtoull then
    // skips the blanks and stops at the unit.
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10);
  }
  // Zero means the figure could not be read; the caller checks for it.
  return 0;
}

// A server may announce any length under the package limit and send a few bytes: the
// announced figure is only reported, so it must not decide what the download holds.
TEST_F(UpdateAttackTest, AnnouncedLengthReservesNothing) {
  // It has to stay below 1073741824, or the download would be refused on the figure alone and no
  // chunk would arrive.
  const std::uint64_t announced = 1000000000;  // just under the 1 GiB limit
  UpdateInfo info{.version = "2.0.0",
                  .current_version = "1.0.1",
                  .date = std::nullopt,
                  .notes = std::nullopt,
                  .target = "linux",
                  .download_url = testing::url(http_url("/announce/" + std::to_string(announced))),
                  .signature = "dW50cnVzdGVkIGNvbW1lbnQ6IG5vdGhpbmcK",
                  .raw_json = nullptr,
                  .settings = {}};
  info.settings.pubkey = info.signature;
  const std::uint64_t before = address_space_kib();
  std::uint64_t during = 0;
  std::optional<std::uint64_t> reported;
  DownloadProgress progress;
  progress.on_chunk = [&](std::uint64_t, std::optional<std::uint64_t> total) {
    reported = total;
    // Samples at the first chunk only, with 0 meaning not sampled yet. It has to happen inside the
    // callback, because a buffer reserved for the body could be gone again once download()
    // returns.
    if (during == 0) during = address_space_kib();
  };
  const auto bytes = download(info, progress);
  ASSERT_FALSE(bytes.has_value());  // the body ends after 16 bytes
  // An empty optional never equals a number, so this also proves that a chunk arrived and carried
  // the announced total.
  EXPECT_EQ(reported, announced);
  // Rules out a callback that never ran or a figure that could not be read, either of which would
  // let the next check pass for nothing. There, std::min keeps the unsigned difference from
  // wrapping when the address space shrank: it becomes 0. The bound is 256 MiB, well below the
  // announced size.
  ASSERT_GT(during, 0u);
  // Threads of the HTTP client may map a few stacks meanwhile; the announced length is 950 MiB.
  EXPECT_LT(during - std::min(during, before), 256u * 1024) << "KiB more address space while the first chunk arrived";
}

TEST_F(UpdateAttackTest, RedirectFromHttpsToHttpOnlyWithTheInsecureSetting) {
  const std::string https_endpoint =
      "https://localhost:" + std::to_string(https->port()) + "/redirect-to?url=" + http_url("/status/204");
  // The https endpoint itself is acceptable; only the hop to http is refused, and the error names
  // the https URL.
  host->config.dangerous_insecure_transport = false;
  const auto refused = check(https_endpoint, trusting(dir / "tls"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "error following redirect for url (" + https_endpoint + ")");

  // check() builds a new client every time, so the changed flag takes effect on the next call.
  host->config.dangerous_insecure_transport = true;
  const auto followed = check(https_endpoint, trusting(dir / "tls"));
  ASSERT_TRUE(followed.has_value()) << followed.error().text();
  EXPECT_FALSE(followed->has_value());  // the http server's 204

  // The package download follows the same rule.
  UpdateInfo info{.version = "2.0.0",
                  .current_version = "1.0.1",
                  .date = std::nullopt,
                  .notes = std::nullopt,
                  .target = "linux",
                  .download_url = testing::url("https://localhost:" + std::to_string(https->port()) +
                                               "/redirect-to?url=" + http_url("/fixed/10")),
                  .signature = "",
                  .raw_json = nullptr,
                  .settings = {}};
  // The settings were made by hand and do not take over the host's insecure flag, which is still
  // true here. With their default the redirect is refused.
  info.settings.http_client_factory = trusting(dir / "tls");
  const auto bytes = download(info, {});
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().text(), "error following redirect for url (" + info.download_url.href() + ")");
}

// A page port that accepts every script.
class SilentWebViews final : public bridge::WebViewPort {
 public:
  quillbox::result<void> eval_script(std::string_view, bridge::DocumentId, std::string) override { return {}; }
  // Every label exists and has the same document, so the services find a page whatever label they
  // ask for.
  bridge::DocumentId document(std::string_view) const override { return 1; }
  bool exists(std::string_view) const override { return true; }
  std::optional<std::string> window_label(std::string_view) const override { return "main"; }
  std::optional<std::string> current_url(std::string_view) const override { return "https://app.example/"; }
};

// Answers arrive on pool threads; the test waits for them with a deadline.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  // The responder holds a shared_ptr to the Answers, which keeps the mutex and counter alive for
  // answers that arrive after the test has given up waiting. `self` must therefore point to this
  // same object. The content of the response is ignored; a failed check counts as an answer too.
  bridge::CommandResponder responder(const std::shared_ptr<Answers>& self) {
    return bridge::CommandResponder([self](bridge::CommandResponse) {
      std::lock_guard lock(self->mutex);
      ++self->count;
      self->changed.notify_all();
    });
  }
  int value() {
    std::lock_guard lock(mutex);
    return count;
  }
  // The condition is tested under the lock before waiting, so answers that came earlier are not
  // missed and spurious wakeups do no harm. Returns false if the count is still too low after 30
  // seconds.
  bool wait_for(int wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= wanted; });
  }
};

// Builds the call as if page "main" had sent it, with no headers, grants, access object or channel
// queue.
bridge::CommandInvocation invocation(const std::shared_ptr<bridge::WebViewPort>& port, std::string service,
                                     std::string command, nlohmann::json payload, bridge::CommandResponder responder) {
  return bridge::CommandInvocation(bridge::CommandInvocation::Parts{
      .webview = bridge::WebViewRef(port, "main"),
      .command = std::move(command),
      .service = std::move(service),
      .payload = std::move(payload),
      .headers = {},
      .responder = std::move(responder),
      .grants = std::nullopt,
      .access = nullptr,
      .channel_queue = nullptr,
  });
}

// More update checks than the shared pool has workers wait on a server that never answers; an
// event command must still be answered at once.
TEST_F(UpdateAttackTest, StalledUpdateChecksLeaveThePoolToOtherCommands) {
  test::SilentListener silent;
  host->config.endpoints = {testing::url("http://127.0.0.1:" + std::to_string(silent.port()) + "/latest.json")};
  host->config.dangerous_insecure_transport = true;
  auto port = std::make_shared<SilentWebViews>();
  auto updater = std::make_shared<UpdaterService>(host, std::make_shared<ResourceTables>());
  auto events = std::make_shared<bridge::EventService>(port);

  // One more than there are workers: with 4 workers, 5 checks. If each check held a worker while
  // waiting, the pool would be full and the event command would queue behind them.
  const int stalled = static_cast<int>(base::shared_task_pool().size()) + 1;
  auto checks = std::make_shared<Answers>();
  for (int i = 0; i < stalled; ++i) {
    auto call = invocation(port, "updater", "check", nlohmann::json::object(), checks->responder(checks));
    // True says only that the service took the command; its answer comes later through the
    // responder.
    ASSERT_TRUE(updater->handle(call));
  }
  auto emitted = std::make_shared<Answers>();
  auto call = invocation(port, "event", "emit", {{"event", "ping"}}, emitted->responder(emitted));
  ASSERT_TRUE(events->handle(call));
  EXPECT_TRUE(emitted->wait_for(1)) << "the event command waited behind the stalled update checks";
  // No check has been answered yet, so they really were stalled while the event command went
  // through.
  EXPECT_EQ(checks->value(), 0);

  // Resetting the waiting connections ends the checks.
  silent.close_now();
  // Each check must still be answered once its connection is gone; none may be dropped silently.
  EXPECT_TRUE(checks->wait_for(stalled));
}

}  // namespace
}  // namespace quillbox::update
