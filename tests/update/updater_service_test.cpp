// SPDX-License-Identifier: MIT
// The page commands of the "updater" service, run synchronously against an in-memory update
// server, with packages signed by Debian's minisign under a key pair made for this run.
#include "update/updater_service.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "bridge/command/command_invocation.hpp"
#include "update_test_fakes.hpp"

namespace quillbox::update {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::FakeResponse;
using testing::FakeServer;
using testing::url;

// The fake server is keyed by these two addresses. The manifest names package_url as its download,
// so a check followed by a download passes through both routes.
constexpr const char* manifest_url = "https://updates.example/latest.json";
constexpr const char* package_url = "https://updates.example/package.bin";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Records the scripts sent to the web view "main".
class RecordingWebViews final : public bridge::WebViewPort {
 public:
  bridge::DocumentId document(std::string_view) const override { return 1; }
  // Takes the same lock as channel_messages(), so a script may arrive on another thread while a
  // test reads. It reports success for any label or document.
  quillbox::result<void> eval_script(std::string_view, bridge::DocumentId, std::string script) override {
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
    return {};
  }
  bool exists(std::string_view label) const override { return label == "main"; }
  std::optional<std::string> window_label(std::string_view) const override { return "main"; }
  std::optional<std::string> current_url(std::string_view) const override { return "https://app.example/"; }

  // The messages of the ordered channel with callback id 7, in order; "end" for its end message.
  std::vector<std::string> channel_messages() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    // Scripts for other callback ids are skipped. A script holding `runCallback(7, { message:
    // {"event":"Finished"}, index: 4 })` yields `{"event":"Finished"}`: 11 is the length of `{
    // message: `, and the text is cut where `, index: ` begins. A message that itself contained
    // that separator would be cut short.
    const std::string prefix = "runCallback(7, ";
    for (const auto& script : m_scripts) {
      const auto at = script.find(prefix);
      if (at == std::string::npos) continue;
      const std::string rest = script.substr(at + prefix.size());
      if (rest.rfind("{ end: true", 0) == 0) {
        out.emplace_back("end");
      } else if (rest.rfind("{ message: ", 0) == 0) {
        out.push_back(rest.substr(11, rest.find(", index: ") - 11));
      }
    }
    return out;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_scripts;
};

// What one command left behind. A command that does not use its responder leaves answered false,
// which keeps "no answer" apart from a failure.
struct Answer {
  bool answered = false;
  bool failed = false;
  std::string json;  // the success JSON text, or the failure value dumped
};

// The key pair and the signature are made once and shared by the suite, while host, tables, server
// and service are new for each test. Resource ids therefore start at 1 again in each test.
class UpdaterServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("quillbox-updater-service-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string();
    // -W makes a secret key without a password, so key generation does not stop to ask for one,
    // and -f overwrites files left in the folder. A failed ASSERT leaves this function at once,
    // with pubkey and signature still empty.
    ASSERT_EQ(std::system(("minisign -G -W -f -p " + d + "/k.pub -s " + d + "/k.key >/dev/null").c_str()), 0);
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before minisign reads it.
    std::ofstream(dir / "package.bin", std::ios::binary) << package;
    ASSERT_EQ(std::system(("minisign -S -s " + d + "/k.key -m " + d + "/package.bin >/dev/null").c_str()), 0);
    // The whole text of the key file is encoded, comment lines included, and the signature file is
    // treated the same way. Passing on just the key line would give a different value.
    pubkey = base::base64_encode(read_file(dir / "k.pub"));
    signature = base::base64_encode(read_file(dir / "package.bin.minisig"));
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  UpdaterServiceTest() {
    host->config.endpoints = {url(manifest_url)};
    host->config.pubkey = pubkey;
    UpdateCheckOptions seams;
    seams.http_client_factory = server.factory();
    // The runner executes a task in place, so a command has finished and answered by the time
    // handle() returns. call() depends on this.
    service = std::make_shared<UpdaterService>(
        host, tables, [](std::function<void()> task) { task(); }, seams);
    serve_manifest("2.0.0");
    FakeResponse body;
    // The package has 42 bytes and arrives in chunks of 10, 10 and 22. The download test expects
    // one Progress event per chunk with these lengths.
    body.headers = {{"Content-Length", std::to_string(package.size())}};
    body.chunks = {package.substr(0, 10), package.substr(10, 10), package.substr(20)};
    server.route(package_url, body);
  }

  // Tests call this again to change the offered version. The package address and the signature
  // stay the same, so a download still verifies whatever the version says.
  void serve_manifest(const std::string& version) {
    FakeResponse manifest;
    manifest.chunks = {R"({"version":")" + version + R"(","notes":"Notes","pub_date":"2026-12-01T10:00:00+02:00",)" +
                       R"("platforms":{"linux-x86_64":{"url":")" + package_url + R"(","signature":")" + signature +
                       R"("}}})"};
    server.route(manifest_url, manifest);
  }

  // Runs one command as the page "main" would and returns its answer. handled, when given,
  // receives what handle() returned, which is separate from whether an answer came.
  Answer call(const std::string& command, nlohmann::json payload, bool* handled = nullptr) {
    Answer answer;
    bridge::CommandInvocation invocation(bridge::CommandInvocation::Parts{
        .webview = bridge::WebViewRef(webviews, "main"),
        .command = command,
        .service = "updater",
        .payload = std::move(payload),
        .headers = {},
        .responder = bridge::CommandResponder([&](bridge::CommandResponse response) {
          // The lambda writes to a local variable by reference, so the answer has to arrive before
          // call() returns. A failure text is dumped as JSON and so keeps its quotes, which is why
          // the expected errors below begin and end with an escaped quote.
          answer.answered = true;
          answer.failed = response.is_failure();
          answer.json = response.is_failure() ? response.failure_value().dump() : response.json();
        }),
        .grants = std::nullopt,
        .access = nullptr,
        .channel_queue = nullptr,
    });
    const bool was_handled = service->handle(invocation);
    if (handled != nullptr) *handled = was_handled;
    return answer;
  }

  // EXPECT is used because ASSERT cannot leave a function that returns a value. If the check
  // failed or answered null, at("rid") throws and the test fails there.
  std::uint32_t check_rid() {
    const Answer answer = call("check", nlohmann::json::object());
    EXPECT_FALSE(answer.failed) << answer.json;
    return nlohmann::json::parse(answer.json).at("rid").get<std::uint32_t>();
  }

  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<ResourceTables> tables = std::make_shared<ResourceTables>();
  std::shared_ptr<RecordingWebViews> webviews = std::make_shared<RecordingWebViews>();
  // Declared before the service, so it is destroyed after it: the service's options hold a client
  // factory that comes from this server.
  FakeServer server;
  std::shared_ptr<UpdaterService> service;

  static inline fs::path dir;
  static inline std::string pubkey;
  static inline std::string signature;
  static inline const std::string package = "MZ" + std::string(40, 'q');
};

// The start of the answer is compared as text, which also fixes the order of the keys; a parsed
// comparison would not notice a change. The text stops at the opening brace of rawJson, and that
// part is looked up after parsing.
TEST_F(UpdaterServiceTest, CheckAnswersTheUpdateDescription) {
  const Answer answer = call("check", nlohmann::json::object());
  ASSERT_TRUE(answer.answered);
  ASSERT_FALSE(answer.failed) << answer.json;
  EXPECT_EQ(answer.json.rfind(R"({"rid":1,"currentVersion":"1.0.1","version":"2.0.0",)"
                              R"("date":"2026-12-01T10:00:00+02:00","body":"Notes","rawJson":{)",
                              0),
            0u)
      << answer.json;
  const auto description = nlohmann::json::parse(answer.json);
  EXPECT_EQ(description["rawJson"]["platforms"]["linux-x86_64"]["url"], package_url);
  // The rid in the answer has to lead to the stored update in the table of the calling web view,
  // because later commands pass back just this number.
  EXPECT_TRUE(tables->table("main")->get<UpdateInfo>(1).has_value());
}

TEST_F(UpdaterServiceTest, CheckTable) {
  struct Case {
    const char* name;
    const char* manifest_version;
    nlohmann::json payload;
    // A null pointer means that just the version is compared. The full answer contains the
    // signature, which differs from run to run, so it cannot be written down as fixed text.
    const char* answer;  // success JSON, or the rejection text
    bool failed;
  };
  // The running version is 1.0.1. Offering 1.0.1 answers null, while 1.0.0 is accepted once
  // allowDowngrades is set. The manifest lists just linux-x86_64, so my-target is not found.
  const Case cases[] = {
      {"nothing newer", "1.0.1", nlohmann::json::object(), "null", false},
      {"downgrade offered", "1.0.0", {{"allowDowngrades", true}}, nullptr, false},
      {"custom target missing",
       "2.0.0",
       {{"target", "my-target"}},
       "\"the platform `my-target` was not found in the response `platforms` object\"",
       true},
      {"bad timeout type",
       "2.0.0",
       {{"timeout", "soon"}},
       "\"invalid args `timeout` for command `check`: invalid type: string \\\"soon\\\", expected u64\"",
       true},
      {"bad header pair", "2.0.0", nlohmann::json::parse(R"({"headers": [["X-Test"]]})"),
       "\"invalid args `headers` for command `check`: invalid length 1, expected a tuple of size 2\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The manifest is fetched during the call, so the new version must be in place first.
    serve_manifest(c.manifest_version);
    const Answer answer = call("check", c.payload);
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.failed, c.failed) << answer.json;
    if (c.answer != nullptr) {
      EXPECT_EQ(answer.json, c.answer);
    } else {
      EXPECT_EQ(nlohmann::json::parse(answer.json)["version"], "1.0.0");
    }
  }
}

TEST_F(UpdaterServiceTest, HeadersReplaceInCheckAndAccumulateInDownload) {
  // Both commands get X-Test twice. In check the second value replaces the first, so "2" and
  // Accept make two fields. In download both values are kept, so "a", "b" and Accept make three.
  const Answer checked = call("check", nlohmann::json::parse(R"({"headers": [["X-Test", "1"], ["X-Test", "2"]]})"));
  ASSERT_FALSE(checked.failed) << checked.json;
  // A copy, not a reference: the later download adds another request to the server's record.
  auto sent = server.requests().back().headers;
  ASSERT_EQ(sent.fields().size(), 2u);  // X-Test and the default Accept
  EXPECT_EQ(*sent.find("X-Test"), "2");

  const auto rid = nlohmann::json::parse(checked.json)["rid"].get<std::uint32_t>();
  auto payload =
      nlohmann::json::parse(R"({"onEvent": "__CHANNEL__:7", "headers": [["X-Test", "a"], ["X-Test", "b"]]})");
  // The id is known only after the check, so it is added to the parsed payload here.
  payload["rid"] = rid;
  const Answer downloaded = call("download", payload);
  ASSERT_FALSE(downloaded.failed) << downloaded.json;
  sent = server.requests().back().headers;
  ASSERT_EQ(sent.fields().size(), 3u);
  EXPECT_EQ(sent.fields()[0], (base::HttpHeaders::Field{"X-Test", "a"}));
  EXPECT_EQ(sent.fields()[1], (base::HttpHeaders::Field{"X-Test", "b"}));
  EXPECT_EQ(*sent.find("Accept"), "application/octet-stream");

  // A space is not allowed in a header name. The rid and the channel are the ones that just
  // worked, so the rejection can come from the header alone.
  payload["headers"] = nlohmann::json::parse(R"([["X Test", "a"]])");
  const Answer bad = call("download", payload);
  EXPECT_TRUE(bad.failed);
  EXPECT_EQ(bad.json, "\"invalid HTTP header name\"");
}

TEST_F(UpdaterServiceTest, DownloadSendsEventsAndStoresThePackage) {
  const std::uint32_t rid = check_rid();
  const Answer answer = call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}});
  ASSERT_TRUE(answer.answered);
  ASSERT_FALSE(answer.failed) << answer.json;
  // The answer is a bare number: the id under which the package was stored, not the bytes.
  const auto bytes_rid = nlohmann::json::parse(answer.json).get<std::uint32_t>();
  const auto stored = tables->table("main")->get<DownloadedPackage>(bytes_rid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)->bytes.size(), package.size());

  const std::vector<std::string> events = webviews->channel_messages();
  const std::string total = std::to_string(package.size());
  // The events are compared as exact text and in order: Started with a total of 42, Progress with
  // 10, 10 and 22, Finished, then the end of the channel.
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"({"data":{"contentLength":)" + total + R"(},"event":"Started"})",
                        R"({"data":{"chunkLength":10},"event":"Progress"})",
                        R"({"data":{"chunkLength":10},"event":"Progress"})",
                        R"({"data":{"chunkLength":)" + std::to_string(package.size() - 20) + R"(},"event":"Progress"})",
                        R"({"event":"Finished"})",
                        "end",
                    }));

  // A package id is not an update id, and the reverse.
  const Answer wrong = call("download", {{"rid", bytes_rid}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_TRUE(wrong.failed);
  EXPECT_EQ(wrong.json, "\"The resource id " + std::to_string(bytes_rid) + " is invalid.\"");
  // Both ids are of the wrong type here, and the error names the one given as updateRid.
  const Answer swapped = call("install", {{"updateRid", bytes_rid}, {"bytesRid", rid}});
  EXPECT_EQ(swapped.json, "\"The resource id " + std::to_string(bytes_rid) + " is invalid.\"");
}

TEST_F(UpdaterServiceTest, InstallIsRefusedOnThisSystemAndKeepsThePackage) {
  const std::uint32_t rid = check_rid();
  const auto bytes_rid =
      nlohmann::json::parse(call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}}).json).get<std::uint32_t>();
  const Answer installed = call("install", {{"updateRid", rid}, {"bytesRid", bytes_rid}});
  EXPECT_TRUE(installed.failed);
  EXPECT_EQ(installed.json, "\"Failed to install package\"");
  // A refused install leaves the package in the table, so the page can call install again with the
  // same ids.
  EXPECT_TRUE(tables->table("main")->get<DownloadedPackage>(bytes_rid).has_value());

  // The combined command downloads afresh from the update id and meets the same refusal. The
  // counter below shows that neither attempt ran the host's exit cleanup.
  const Answer both = call("download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_TRUE(both.failed);
  EXPECT_EQ(both.json, "\"Failed to install package\"");
  EXPECT_EQ(host->exit_cleanups, 0);
}

TEST_F(UpdaterServiceTest, FailedDownloadStoresNothing) {
  const std::uint32_t rid = check_rid();
  FakeResponse tampered;
  // The same 42 bytes in length as the signed package, but with other content. No Content-Length
  // header is set, which is why Started reports null.
  tampered.chunks = {"MZ" + std::string(40, 'x')};
  // Replaced after the check, so the stored update still carries the signature of the original
  // package.
  server.route(package_url, tampered);
  const Answer answer = call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_TRUE(answer.failed);
  EXPECT_EQ(answer.json, "\"The signature verification failed\"");
  // The one remaining entry is the update from the check.
  EXPECT_EQ(tables->table("main")->size(), 1u);
  const auto events = webviews->channel_messages();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], R"({"data":{"contentLength":null},"event":"Started"})");
  // Finished is sent although the verification fails, so it tells the page that the transfer ended
  // and not that the package is good. The command's own answer decides that.
  EXPECT_EQ(events[2], R"({"event":"Finished"})");
}

TEST_F(UpdaterServiceTest, UnknownCommandIsNotHandled) {
  // Starts as true, so the false below must come from the service.
  bool handled = true;
  const Answer answer = call("restart", nlohmann::json::object(), &handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(answer.answered);
}

}  // namespace
}  // namespace quillbox::update
