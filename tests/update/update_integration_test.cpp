// SPDX-License-Identifier: MIT
// The update client against a real loopback HTTP server, with packages signed by Debian's
// minisign under a key pair made for this run only.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "update/download.hpp"
#include "update/signature_verification.hpp"
#include "update/startup_update.hpp"
#include "update/update_client.hpp"
#include "update/update_http.hpp"
#include "update_test_fakes.hpp"

// Runs the update check, download and signature verification end to end against a Python HTTP
// server on loopback. The fixture starts one server and creates the key pairs once for the suite;
// each test writes package, manifest and behaviour files into the served directory and then drives
// the client through a fresh fake host. Data goes from a signed file to a manifest naming its URL
// and signature, then through the check into an update record, and from there into the download.
// Files in the served directory outlive a test, so a test must write whatever it depends on before
// it checks.
extern char** environ;

namespace quillbox::update {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using Lines = std::vector<std::string>;

// Binary mode keeps the bytes exact, which matters for signatures and packages. A missing file
// gives an empty string rather than an error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Truncates an existing file, so a later call replaces what the server hands out. The stream is a
// temporary that closes at the end of the statement, so the content is flushed before the next
// request can read it.
void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The fatal assertion only leaves this helper: the test is marked failed, but the caller carries
// on with the next statement.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// tools/update_test_server.py serving `root`; stops when its standard input closes.
class TestServer {
 public:
  // A failure to create the pipes or start the child leaves the port at 0, which SetUp turns into
  // a test failure.
  explicit TestServer(const fs::path& root) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // The child must not keep the write end of its own standard input, or it would never see end
    // of file when the parent closes its copy.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string script = std::string(QUILLBOX_SOURCE_DIR) + "/tools/update_test_server.py";
    const std::string root_text = root.string();
    std::string python = "python3";
    // posix_spawnp takes an array of non-const char pointers, hence the mutable string and the
    // casts. The strings must stay alive until the call returns.
    char* argv[] = {python.data(), const_cast<char*>(script.c_str()), const_cast<char*>(root_text.c_str()), nullptr};
    const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. Without closing the write end of the output pipe, the
    // read loop below would block forever if the child exited before printing a line.
    close(to_child[0]);
    close(from_child[1]);
    m_stdin = to_child[1];
    // posix_spawnp returns an error number instead of setting the pid to -1, so the pid is reset
    // here to keep the destructor from waiting on it. The destructor still closes the input pipe.
    if (spawned != 0) {
      m_pid = -1;
      close(from_child[0]);
      return;
    }
    std::string line;
    // Reads one byte at a time up to the newline, which blocks the constructor until the server
    // has announced its port. End of file also ends the loop, leaving a short or empty line.
    char c = 0;
    while (read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    close(from_child[0]);
    // "PORT " is five characters, so "PORT 8123" yields 8123. Any other line leaves the port at 0.
    if (line.rfind("PORT ", 0) == 0) m_port = std::atoi(line.c_str() + 5);
  }
  // The object owns a process and a descriptor; a copy would close and wait for both twice.
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  // Closing the pipe must come first: it is what tells the child to exit, and waiting before it
  // would hang.
  ~TestServer() {
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

// Directory, keys and server are static and shared by the whole suite, while the host is an
// ordinary member and so is new for each test. Changes a test makes to the host's configuration do
// not reach the next one.
class UpdateIntegrationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps a proxy configured in the environment from catching the loopback requests.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The process id separates test processes running at the same time; the removal below clears
    // leftovers from an earlier process that had the same id.
    dir = fs::temp_directory_path() / ("quillbox-update-it-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "www");
    const std::string d = dir.string();
    // Test-only key pairs without a password, made for this run and deleted with it.
    run("minisign -G -W -f -p " + d + "/test.pub -s " + d + "/test.key >/dev/null");
    run("minisign -G -W -f -p " + d + "/other.pub -s " + d + "/other.key >/dev/null");
    // The client takes the public key as base64 of the entire key file, comment line included, not
    // just the key line.
    pubkey = base::base64_encode(read_file(dir / "test.pub"));
    server = new TestServer(dir / "www");
    port = server->port();
  }
  static void TearDownTestSuite() {
    // Deleting the server waits for its process to end, so nothing is still using the directory
    // when it is removed.
    delete server;
    server = nullptr;
    fs::remove_all(dir);
  }

  void SetUp() override {
    ASSERT_GT(port, 0) << "the test server did not start";
    // The request log is per test: without this, requests() would also return the entries of
    // earlier tests.
    fs::remove(dir / "www" / "requests.jsonl");
    host->config.endpoints = {testing::url(base_url() + "/latest.json")};
    host->config.pubkey = pubkey;
    // The server speaks plain HTTP, which the client refuses as an endpoint unless this is set.
    host->config.dangerous_insecure_transport = true;
  }

  static std::string base_url() { return "http://127.0.0.1:" + std::to_string(port); }

  // Writes `content` as www/<name> and returns the base64 of its minisign signature file.
  static std::string publish(const std::string& name, const std::string& content, const std::string& flags = "",
                             const std::string& key = "test.key") {
    const fs::path file = dir / "www" / name;
    write_file(file, content);
    const fs::path signature = dir / (name + ".minisig");
    run("minisign -S " + flags + " -s " + (dir / key).string() + " -m " + file.string() + " -x " + signature.string() +
        " -t 'quillbox test package' >/dev/null");
    return base::base64_encode(read_file(signature));
  }

  // Replaces latest.json. The Windows entry has a different URL and an unusable signature, so
  // picking the wrong platform shows up in the download URL or the verification.
  static void serve_manifest(const std::string& version, const std::string& package, const std::string& signature) {
    const nlohmann::json manifest = {
        {"version", version},
        {"notes", "Test release"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", base_url() + "/" + package}, {"signature", signature}}},
          {"windows-x86_64", {{"url", base_url() + "/other"}, {"signature", "x"}}}}}};
    write_file(dir / "www" / "latest.json", manifest.dump());
  }

  // One JSON object per line, in the order logged. If no request was made the log does not exist
  // and the result is empty.
  static std::vector<nlohmann::json> requests() {
    std::vector<nlohmann::json> out;
    std::ifstream log(dir / "www" / "requests.jsonl");
    for (std::string line; std::getline(log, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  // Compares names exactly, including case, and returns the first match; an absent header gives an
  // empty string.
  static std::string header(const nlohmann::json& request, const std::string& name) {
    for (const auto& field : request["headers"]) {
      if (field[0] == name) return field[1];
    }
    return {};
  }

  // Builds a new client on each call, so changes to the host's configuration between two checks
  // take effect. A build error is returned in the same form as a check error, so tests need not
  // tell the two stages apart.
  UpdateResult<std::optional<UpdateInfo>> check(const UpdateCheckOptions& options = {}) {
    auto client = UpdateClient::build(host, options);
    if (!client) return update_failure(client.error());
    return client->check();
  }

  // The outcome together with what the progress callbacks reported: chunk lengths and announced
  // totals, index by index, and the number of finish calls.
  struct Download {
    UpdateResult<PackageBytes> bytes;
    std::vector<std::uint64_t> chunks;
    std::vector<std::optional<std::uint64_t>> totals;
    int finished = 0;
  };
  static Download download_update(const UpdateInfo& info) {
    // The result type has to hold something before the download runs, so it starts as a failure
    // that the real outcome replaces.
    Download result{update_failure(UpdateError()), {}, {}, 0};
    DownloadProgress progress;
    // The callbacks refer to the local result, so they may only run while download() does. The
    // first expectation makes any chunk reported after the finish call fail the test.
    progress.on_chunk = [&](std::uint64_t length, std::optional<std::uint64_t> total) {
      EXPECT_EQ(result.finished, 0);
      result.chunks.push_back(length);
      result.totals.push_back(total);
    };
    progress.on_finished = [&] { ++result.finished; };
    result.bytes = download(info, progress);
    return result;
  }

  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();

  static inline fs::path dir;
  static inline std::string pubkey;
  static inline TestServer* server = nullptr;
  static inline int port = 0;
};

// Repeatable content that depends on position. Seeds 3 and 4 differ in each byte, because the seed
// is added before the value is cut to 8 bits. For seed 1, byte 0 is 1 and byte 1 is (7919 + 1) &
// 0xFF = 240.
std::string package_bytes(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7919 + seed + i / 251) & 0xFF);
  return out;
}

TEST_F(UpdateIntegrationTest, FindsDownloadsAndVerifiesNewerRelease) {
  const std::string package = package_bytes(300000, 1);
  serve_manifest("v2.0.0", "quillbox-2.0.0.bin", publish("quillbox-2.0.0.bin", package));
  // Replaces the endpoint from SetUp to exercise the placeholders. The fake host's bundle type is
  // none, which appears in the query as "unknown".
  host->config.endpoints = {
      testing::url(base_url() + "/update/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}")};
  host->current = *base::SemVer::parse("1.0.1+7");
  // The file name has a plain "+" while the request path carries "%2B", so this also relies on the
  // server decoding the path.
  write_file(dir / "www" / "update/linux/x86_64/1.0.1+7", read_file(dir / "www" / "latest.json"));

  const auto found = check();
  ASSERT_TRUE(found.has_value()) << found.error().text();
  ASSERT_TRUE(found->has_value());
  const UpdateInfo& info = **found;
  // The manifest says "v2.0.0"; the leading "v" is dropped in the reported version.
  EXPECT_EQ(info.version, "2.0.0");
  EXPECT_EQ(info.current_version, "1.0.1+7");
  EXPECT_EQ(info.notes, "Test release");
  EXPECT_EQ(info.download_url.href(), base_url() + "/quillbox-2.0.0.bin");

  const auto result = download_update(info);
  ASSERT_TRUE(result.bytes.has_value()) << result.bytes.error().text();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.bytes->data()), result.bytes->size()), package);
  // How the transport splits the body is not fixed, so only the sum of the chunk lengths is
  // compared with the package size.
  EXPECT_EQ(std::accumulate(result.chunks.begin(), result.chunks.end(), std::uint64_t{0}), package.size());
  for (const auto& total : result.totals) EXPECT_EQ(total, std::optional<std::uint64_t>(package.size()));
  EXPECT_EQ(result.finished, 1);

  const auto log = requests();
  // Exactly two requests in this order: the manifest, then the package. The differing Accept
  // headers tell them apart.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "/update/linux/x86_64/1.0.1%2B7?kind=unknown");
  EXPECT_EQ(header(log[0], "Accept"), "application/json");
  EXPECT_EQ(header(log[0], "User-Agent"), std::string(updater_user_agent));
  EXPECT_EQ(log[1]["path"], "/quillbox-2.0.0.bin");
  EXPECT_EQ(header(log[1], "Accept"), "application/octet-stream");
}

TEST_F(UpdateIntegrationTest, LegacySignatureAndNoContentLength) {
  const std::string package = package_bytes(70000, 2);
  serve_manifest("2.0.0", "legacy.bin", publish("legacy.bin", package, "-l"));
  // Makes the server leave out the length, so each progress call must report no total instead of a
  // guess or zero.
  write_file(dir / "www" / "legacy.bin.meta.json", R"({"no_length": true})");
  const auto found = check();
  ASSERT_TRUE(found.has_value() && found->has_value());
  const auto result = download_update(**found);
  ASSERT_TRUE(result.bytes.has_value()) << result.bytes.error().text();
  EXPECT_EQ(result.bytes->size(), package.size());
  for (const auto& total : result.totals) EXPECT_EQ(total, std::nullopt);
}

// In each case the manifest is valid and the whole package arrives; only verification can turn it
// down.
TEST_F(UpdateIntegrationTest, RefusedPackages) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // publishes the package, returns the signature
    const char* error;
  };
  const Case cases[] = {
      {"tampered package",
       [] {
         // Signs the good content first, then replaces the served file with a copy in which a
         // single bit differs.
         const std::string signature = publish("p.bin", package_bytes(5000, 3));
         std::string tampered = package_bytes(5000, 3);
         tampered[1234] = static_cast<char>(tampered[1234] ^ 1);
         write_file(dir / "www" / "p.bin", tampered);
         return signature;
       },
       "The signature verification failed"},
      {"tampered legacy package",
       [] {
         const std::string signature = publish("p.bin", package_bytes(5000, 3), "-l");
         // Same length as the signed content but a different seed, so the size cannot give the
         // change away.
         write_file(dir / "www" / "p.bin", package_bytes(5000, 4));
         return signature;
       },
       "The signature verification failed"},
      {"other key", [] { return publish("p.bin", package_bytes(5000, 5), "", "other.key"); },
       "The signature was created with a different key than the one provided"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_manifest("2.0.0", "p.bin", c.prepare());
    const auto found = check();
    ASSERT_TRUE(found.has_value() && found->has_value());
    const auto result = download_update(**found);
    ASSERT_FALSE(result.bytes.has_value());
    EXPECT_EQ(result.bytes.error().text(), c.error);
    // The finish call means the transfer ended, not that the package was accepted, so it is
    // expected for refused packages too.
    EXPECT_EQ(result.finished, 1);
  }
}

TEST_F(UpdateIntegrationTest, NotNewer) {
  const std::string signature = publish("same.bin", "MZ");
  // The host runs 1.0.1. The candidates are the same version, an older one with a "v", and a
  // pre-release, which semantic versioning orders before its release. None may be offered, and
  // none counts as an error.
  for (const char* version : {"1.0.1", "v1.0.0", "1.0.1-rc.1"}) {
    SCOPED_TRACE(version);
    serve_manifest(version, "same.bin", signature);
    const auto found = check();
    ASSERT_TRUE(found.has_value()) << found.error().text();
    EXPECT_FALSE(found->has_value());
  }
}

TEST_F(UpdateIntegrationTest, StatusAnswers) {
  write_file(dir / "www" / "none.meta.json", R"({"status": 204})");
  write_file(dir / "www" / "gone.meta.json", R"({"status": 410, "body": "gone"})");
  // The redirect ends at the 204 answer, so "no update" here shows that the client followed it.
  write_file(dir / "www" / "moved.meta.json",
             R"({"status": 301, "headers": {"Location": ")" + base_url() + R"(/none"}})");
  struct Case {
    const char* path;
    const char* error;  // nullptr: nothing to install
  };
  const Case cases[] = {
      {"/none", nullptr},
      {"/moved", nullptr},
      {"/gone", "Could not fetch a valid release JSON from the remote"},
      {"/missing", "Could not fetch a valid release JSON from the remote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    host->config.endpoints = {testing::url(base_url() + c.path)};
    const auto found = check();
    if (c.error == nullptr) {
      ASSERT_TRUE(found.has_value()) << found.error().text();
      EXPECT_FALSE(found->has_value());
    } else {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().text(), c.error);
    }
  }
}

TEST_F(UpdateIntegrationTest, TimeoutIsAnHttpClientError) {
  write_file(dir / "www" / "slow.meta.json", R"({"status": 204, "delay_ms": 3000})");
  host->config.endpoints = {testing::url(base_url() + "/slow")};
  UpdateCheckOptions options;
  // One millisecond against a server delay of three seconds. If the timeout were ignored, the 204
  // would arrive and the check would succeed with no update, failing the test.
  options.timeout = std::chrono::milliseconds(1);
  const auto found = check(options);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().kind(), UpdateErrorKind::http_client);
  EXPECT_EQ(found.error().text(), "error sending request for url (" + base_url() + "/slow)");
}

TEST_F(UpdateIntegrationTest, HttpEndpointNeedsInsecureTransport) {
  host->config.dangerous_insecure_transport = false;
  const auto found = check();
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text(), "The configured updater endpoint must use a secure protocol like `https`.");
  // The refusal has to come before any network traffic, not after the manifest was fetched.
  EXPECT_TRUE(requests().empty());
}

TEST_F(UpdateIntegrationTest, SignatureForms) {
  const std::string data = "Quillbox signed data\n";
  const std::string signature = publish("forms.bin", data);
  const auto bytes = std::as_bytes(std::span(data));
  // Baseline: the unmodified signature must pass, otherwise the refusals below would prove
  // nothing.
  ASSERT_TRUE(verify_signature(bytes, signature, pubkey).has_value());

  const std::string text = *base::base64_decode_to_string(signature);
  std::string crlf;
  // Rewrites line endings to CRLF before encoding; the signature parser must accept both forms.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto crlf_result = verify_signature(bytes, base::base64_encode(crlf), pubkey);
  EXPECT_TRUE(crlf_result.has_value()) << crlf_result.error().text();

  // The signature file's text without the base64 layer is refused at the decoding step, before any
  // minisign parsing.
  const auto raw = verify_signature(bytes, text, pubkey);
  ASSERT_FALSE(raw.has_value());
  EXPECT_EQ(raw.error().kind(), UpdateErrorKind::base64);

  std::string changed = text;
  // The trusted comment is itself covered by a second signature in the minisign format, so
  // altering it must fail although the data is unchanged. Both words have eight characters, so the
  // length stays the same.
  changed.replace(changed.find("quillbox test package"), 8, "QUILLBOX");
  const auto comment = verify_signature(bytes, base::base64_encode(changed), pubkey);
  ASSERT_FALSE(comment.has_value());
  EXPECT_EQ(comment.error().text(), "The signature verification failed");

  // Valid base64 whose decoded bytes are not UTF-8. The expected error is built from the encoded
  // input, not from the decoded bytes.
  const std::string not_utf8 = base::base64_encode(std::string("\xff\xfe", 2));
  const auto utf8 = verify_signature(bytes, not_utf8, pubkey);
  ASSERT_FALSE(utf8.has_value());
  EXPECT_EQ(utf8.error().text(), UpdateError::signature_text(not_utf8).text());

  // Decodes to proper text but lacks the lines a signature file needs, so the parser is what
  // reports the error.
  const auto garbage = verify_signature(bytes, base::base64_encode("one line only\n"), pubkey);
  ASSERT_FALSE(garbage.has_value());
  EXPECT_EQ(garbage.error().text(), "Invalid encoding in minisign data");
}

// The error lines must match in full, while out_prefix covers only the start of the output. With
// progress set, download lines and a closing line follow; otherwise nothing may follow.
struct StartupCase {
  const char* name;
  const char* version;
  Lines out_prefix;
  Lines err;
  bool progress;
};

TEST_F(UpdateIntegrationTest, StartupRoutineConsoleLines) {
  const std::string package = package_bytes(9234, 6);
  // The pieces add up to the package size: 4000 + 4000 + 1234 = 9234.
  write_file(dir / "www" / "setup.bin.meta.json", R"({"chunks": [4000, 4000, 1234]})");
  const std::string signature = publish("setup.bin", package);
  const StartupCase cases[] = {
      {"newer", "v2.0.0", {"Update available: 2.0.0\n"}, {"Update install error: Failed to install package\n"}, true},
      {"same", "1.0.1", {"Quillbox is up to date\n"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_manifest(c.version, "setup.bin", signature);
    Lines out;
    Lines err;
    startup_update(host, ConsoleLines{[&](std::string_view l) { out.emplace_back(l); },
                                      [&](std::string_view l) { err.emplace_back(l); }});
    EXPECT_EQ(err, c.err);
    ASSERT_GE(out.size(), c.out_prefix.size());
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.out_prefix.size())), c.out_prefix);
    if (!c.progress) {
      EXPECT_EQ(out.size(), c.out_prefix.size());
      continue;
    }
    // At least three lines: the announcement, one or more progress lines and the closing line. The
    // loop below covers all but the first and last.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.back(), "Update download finished\n");
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      const std::string& line = out[i];
      const std::string suffix = " bytes, total: Some(9234)\n";
      ASSERT_EQ(line.rfind("Downloaded ", 0), 0u) << line;
      ASSERT_TRUE(line.ends_with(suffix)) << line;
      // "Downloaded " is 11 characters. For "Downloaded 4000 bytes, total: Some(9234)\n" the line
      // has 41 and the suffix 26, so 41 - 11 - 26 = 4 characters remain: "4000". The prefix and
      // suffix assertions above keep this subtraction from going below zero.
      sum += std::stoull(line.substr(11, line.size() - 11 - suffix.size()));
    }
    EXPECT_EQ(sum, 9234u);
  }
  // The install fails in the "newer" case and nothing is installed in the other, so the
  // application must not be restarted.
  EXPECT_EQ(host->restarts, 0);

  // Nothing is expected to listen on this port, so the check fails while sending and the routine
  // must report it as one error line.
  host->config.endpoints = {testing::url("http://127.0.0.1:1/latest.json")};
  Lines err;
  startup_update(host, ConsoleLines{[](std::string_view) {}, [&](std::string_view l) { err.emplace_back(l); }});
  EXPECT_EQ(err, Lines{"Update check error: error sending request for url (http://127.0.0.1:1/latest.json)\n"});
}

// A server that lists an older signed package under a newer version: the version the maker
// signed into the trusted comment must be the listed one. Signatures that name no version keep
// working.
TEST_F(UpdateIntegrationTest, SignedVersionMustBeTheListedOne) {
  struct Case {
    const char* listed;
    const char* trusted_comment;
    const char* flags;
    const char* refusal;  // nullptr: installs; "": the signature text error; else the error text
  };
  const char* mismatch = "The signature verification failed";
  // Each listed version is newer than the host's 1.0.1, so the check finds an update and the
  // decision falls to verification. "1.5.0+2.0.0" shows that the listed version appearing in the
  // build metadata does not count as a match.
  const Case cases[] = {
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:2.0.0", "", nullptr},
      {"v2.0.0", "timestamp:1\tfile:q.bin\tversion:2.0.0", "", nullptr},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:v2.0.0", "", nullptr},
      {"2.0.0", "timestamp:1\tfile:q.bin\thashed", "", nullptr},
      // Build metadata names no other release.
      {"1.2.0", "timestamp:1\tfile:q.bin\tversion:1.2.0+build.7", "", nullptr},
      {"1.2.0+build.8", "timestamp:1\tfile:q.bin\tversion:1.2.0+build.7", "", nullptr},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:1.5.0", "", mismatch},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:1.5.0", "-l", mismatch},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:2.0.0-rc.1", "", mismatch},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:1.5.0+2.0.0", "", mismatch},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:not-a-version", "", ""},
      {"2.0.0", "timestamp:1\tfile:q.bin\tversion:2.0", "-l", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " / " + c.trusted_comment + " " + c.flags);
    const std::string package = package_bytes(9000, 4);
    const fs::path file = dir / "www" / "q.bin";
    write_file(file, package);
    const fs::path signature = dir / "q.bin.minisig";
    // Signs directly instead of through publish(), which uses a fixed trusted comment. The double
    // quotes around the substitution keep the tabs and pass the comment as one argument.
    run("minisign -S " + std::string(c.flags) + " -s " + (dir / "test.key").string() + " -m " + file.string() + " -x " +
        signature.string() + " -t \"$(printf '" + c.trusted_comment + "')\" >/dev/null");
    const std::string signature_b64 = base::base64_encode(read_file(signature));
    serve_manifest(c.listed, "q.bin", signature_b64);
    const auto found = check();
    ASSERT_TRUE(found.has_value() && found->has_value());
    const auto result = download_update(**found);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(result.bytes.has_value()) << result.bytes.error().text();
      continue;
    }
    ASSERT_FALSE(result.bytes.has_value());
    const UpdateError expected =
        *c.refusal ? UpdateError::signature(c.refusal) : UpdateError::signature_text(signature_b64);
    EXPECT_EQ(result.bytes.error().kind(), expected.kind());
    EXPECT_EQ(result.bytes.error().text(), expected.text());
    EXPECT_EQ(result.finished, 1);
  }
}

}  // namespace
}  // namespace quillbox::update
