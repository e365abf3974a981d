// SPDX-License-Identifier: MIT
#include "update/startup_update.hpp"

#include <gtest/gtest.h>

#include "update/signature_verification.hpp"
#include "update_test_fakes.hpp"

namespace quillbox::update {
namespace {

using testing::FakeHost;
using testing::FakeResponse;
using testing::FakeServer;
using testing::url;

constexpr const char* startup_manifest_url = "https://updates.example/latest.json";
constexpr const char* package_url = "https://updates.example/quillbox-2.0.0.bin";

// Lines startup_update hands to the two console sinks, in the order they came. Each keeps its
// trailing newline, so expected values must end in "\n" too.
struct Captured {
  std::vector<std::string> out;
  std::vector<std::string> err;
};

class StartupUpdateTest : public ::testing::Test {
 protected:
  // The host starts with one valid endpoint and a key. Tests may still change host->config,
  // because startup_update only receives the host inside run().
  StartupUpdateTest() {
    host->config.endpoints = {url(startup_manifest_url)};
    host->config.pubkey = "key";
  }

  Captured run() {
    Captured lines;
    // The sinks receive string views, so emplace_back copies each line into an owned string. Both
    // lambdas refer to the local `lines`, so all output must have arrived by the time
    // startup_update returns.
    ConsoleLines console{[&](std::string_view line) { lines.out.emplace_back(line); },
                         [&](std::string_view line) { lines.err.emplace_back(line); }};
    UpdateCheckOptions options;
    options.http_client_factory = server.factory();
    startup_update(host, console, options);
    return lines;
  }

  void serve_manifest(const std::string& version) {
    FakeResponse manifest;
    // The flat manifest form, with url and signature at the top level and no `platforms` object.
    // The version is pasted between the quotes unescaped, so it must not contain quotes or
    // backslashes.
    manifest.chunks = {R"({"version":")" + version + R"(","url":")" + package_url + R"(","signature":"c2ln"})"};
    server.route(startup_manifest_url, manifest);
  }

  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  FakeServer server;
};

using Lines = std::vector<std::string>;

// 1.0.1 equals the fake host's own version. The single request is the manifest; no package is
// asked for.
TEST_F(StartupUpdateTest, UpToDate) {
  serve_manifest("1.0.1");
  const auto lines = run();
  EXPECT_EQ(lines.out, Lines{"Quillbox is up to date\n"});
  EXPECT_EQ(lines.err, Lines{});
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(StartupUpdateTest, NoContentIsUpToDate) {
  FakeResponse none;
  none.status = 204;
  server.route(startup_manifest_url, none);
  const auto lines = run();
  EXPECT_EQ(lines.out, Lines{"Quillbox is up to date\n"});
  EXPECT_EQ(lines.err, Lines{});
}

// With no endpoint the client cannot be built, which is reported under a different prefix from a
// failed check.
TEST_F(StartupUpdateTest, InitializationError) {
  host->config.endpoints.clear();
  const auto lines = run();
  EXPECT_EQ(lines.out, Lines{});
  EXPECT_EQ(lines.err, Lines{"Updater initialization error: Updater does not have any endpoints set.\n"});
}

TEST_F(StartupUpdateTest, CheckError) {
  const auto lines = run();  // nothing routed: the request cannot be sent
  EXPECT_EQ(lines.out, Lines{});
  EXPECT_EQ(lines.err,
            Lines{"Update check error: error sending request for url (" + std::string(startup_manifest_url) + ")\n"});
}

// The manifest says "v2.0.0" but the line prints 2.0.0, so the leading v is dropped. Each progress
// line gives the length of its own chunk, not a running sum: 4000 + 4000 + 1234 = 9234, the
// announced total. "Update download finished" still appears, because the signature is checked
// after the last byte.
TEST_F(StartupUpdateTest, OneLinePerChunkThenVerificationFailure) {
  serve_manifest("v2.0.0");
  FakeResponse package;
  package.headers = {{"Content-Length", "9234"}};
  package.chunks = {std::string(4000, 'a'), std::string(4000, 'b'), std::string(1234, 'c')};
  server.route(package_url, package);

  const auto lines = run();
  EXPECT_EQ(lines.out, (Lines{"Update available: 2.0.0\n", "Downloaded 4000 bytes, total: Some(9234)\n",
                              "Downloaded 4000 bytes, total: Some(9234)\n",
                              "Downloaded 1234 bytes, total: Some(9234)\n", "Update download finished\n"}));
  const std::string whole = std::string(4000, 'a') + std::string(4000, 'b') + std::string(1234, 'c');
  // The expected text comes from verifying the same bytes with the same signature and key, so the
  // test does not fix the verifier's wording.
  const auto expected = verify_signature(std::as_bytes(std::span(whole)), "c2ln", "key");
  ASSERT_FALSE(expected.has_value());
  EXPECT_EQ(lines.err, Lines{"Update install error: " + expected.error().text() + "\n"});
  // A package that fails verification must neither restart the program nor run its exit cleanup.
  EXPECT_EQ(host->restarts, 0);
  EXPECT_EQ(host->exit_cleanups, 0);

  const auto requests = server.requests();
  // Index 0 is the manifest request and index 1 the package request, so the count must hold before
  // indexing.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(*requests[1].headers.find("Accept"), "application/octet-stream");
}

TEST_F(StartupUpdateTest, TotalAbsentWithoutUsableContentLength) {
  // Neither a missing header, a negative number, trailing letters nor non-ASCII bytes give a
  // total. The chunk lengths are still reported.
  for (const char* length : {"", "-1", "12a", "\xc3\xa9"}) {
    SCOPED_TRACE(length);
    serve_manifest("2.0.0");
    FakeResponse package;
    // The empty string stands for no header at all, not for a header with an empty value.
    if (*length != '\0') package.headers = {{"Content-Length", length}};
    package.chunks = {"abc", "de"};
    server.route(package_url, package);
    const auto lines = run();
    // One line for the release, two for the chunks "abc" and "de", and one for the end of the
    // download.
    ASSERT_EQ(lines.out.size(), 4u);
    EXPECT_EQ(lines.out[1], "Downloaded 3 bytes, total: None\n");
    EXPECT_EQ(lines.out[2], "Downloaded 2 bytes, total: None\n");
  }
  FakeResponse plus;
  // A leading plus sign is accepted, and the lower-case name shows that header lookup ignores
  // case. The manifest route set in the loop still applies.
  plus.headers = {{"content-length", "+5"}};
  plus.chunks = {"abcde"};
  server.route(package_url, plus);
  EXPECT_EQ(run().out[1], "Downloaded 5 bytes, total: Some(5)\n");
}

TEST_F(StartupUpdateTest, PackageStatusFailure) {
  serve_manifest("2.0.0");
  FakeResponse missing;
  missing.status = 404;
  missing.chunks = {"not here"};
  server.route(package_url, missing);
  const auto lines = run();
  // The body of a 404 is not treated as package data: no chunk line and no finished line follow
  // the release line.
  EXPECT_EQ(lines.out, Lines{"Update available: 2.0.0\n"});
  EXPECT_EQ(lines.err, Lines{"Update install error: `Download request failed with status: 404 Not Found`\n"});

  // 599 has no registered reason phrase, so the message carries a placeholder instead.
  missing.status = 599;
  server.route(package_url, missing);
  EXPECT_EQ(run().err,
            Lines{"Update install error: `Download request failed with status: 599 <unknown status code>`\n"});
}

// Where no installer can take the package, the release is told and nothing is downloaded: the
// package would only be refused, at every start.
TEST_F(StartupUpdateTest, AHostThatCannotInstallStopsAtTheRelease) {
  host->installs = false;
  serve_manifest("v2.0.0");
  FakeResponse package;
  package.chunks = {"never fetched"};
  server.route(package_url, package);
  const auto lines = run();
  EXPECT_EQ(lines.out,
            (Lines{"Update available: 2.0.0\n", "Updates are installed through the system's package manager\n"}));
  EXPECT_EQ(lines.err, Lines{});
  // The package is routed and could have been fetched, so a single request shows that the client
  // chose to stop.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].url, startup_manifest_url);
  EXPECT_EQ(host->restarts, 0);
  EXPECT_EQ(host->exit_cleanups, 0);
}

}  // namespace
}  // namespace quillbox::update
