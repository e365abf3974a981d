// SPDX-License-Identifier: MIT
#include "update/update_client.hpp"

#include <gtest/gtest.h>

#include "update_test_fakes.hpp"

namespace quillbox::update {
namespace {

using testing::FakeHost;
using testing::FakeResponse;
using testing::FakeServer;
using testing::url;

constexpr const char* manifest_url = "https://updates.example/latest.json";

// The build's own operating-system word in target keys, and another one.
#ifdef _WIN32
const std::string own_os = "windows";
const std::string other_os = "linux";
#else
const std::string own_os = "linux";
const std::string other_os = "windows";
#endif

// The form with a `platforms` object, holding a single entry under the given key, by default for
// example "linux-x86_64". Version and platform are inserted unescaped, so they must be plain text
// without quotes.
std::string manifest(const std::string& version, const std::string& platform = own_os + "-x86_64") {
  return R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-01-02T03:04:05Z","platforms":{")" + platform +
         R"(":{"url":"https://updates.example/p.bin","signature":"sig"}}})";
}

// The status stays at the FakeResponse default, which the client takes as success.
FakeResponse body(std::string text) {
  FakeResponse response;
  response.chunks = {std::move(text)};
  return response;
}
FakeResponse status(int code) {
  FakeResponse response;
  response.status = code;
  return response;
}
// Stands for a request that fails in transport: the client gets an error instead of a status.
FakeResponse send_fails(base::HttpError failure) {
  FakeResponse response;
  response.send_failure = std::move(failure);
  return response;
}
// Lets a test fill in options inside the call to check() without naming a variable for them.
UpdateCheckOptions with(const std::function<void(UpdateCheckOptions&)>& change) {
  UpdateCheckOptions options;
  change(options);
  return options;
}

// Connects a fake host and a fake server to a real UpdateClient. Tests route answers and adjust
// the host first, then call check(), which builds a new client and so sees the latest config. The
// server stays the same for the whole test: routes remain until replaced and the list of requests
// keeps growing.
class UpdateClientTest : public ::testing::Test {
 protected:
  UpdateClientTest() {
    host->config.endpoints = {url(manifest_url)};
    host->config.pubkey = "key";
  }

  UpdateResult<std::optional<UpdateInfo>> check(UpdateCheckOptions options = {}) {
    // Overwrites whatever factory the caller set, so every request goes to the fake server.
    options.http_client_factory = server.factory();
    auto client = UpdateClient::build(host, options);
    if (!client) return update_failure(client.error());
    return client->check();
  }

  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  FakeServer server;
};

TEST_F(UpdateClientTest, BuildFailures) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> change;
    const char* text;
  };
  // Each row breaks one thing in an otherwise good setup. The bare name "quillbox" has no parent
  // folder, so there is nowhere to extract to. The http endpoint is refused already while
  // building.
  const Case cases[] = {
      {"no endpoints", [](FakeHost& h) { h.config.endpoints.clear(); }, "Updater does not have any endpoints set."},
      {"http endpoint", [](FakeHost& h) { h.config.endpoints = {url("http://updates.example/latest.json")}; },
       "The configured updater endpoint must use a secure protocol like `https`."},
      {"no executable path", [](FakeHost& h) { h.executable_failure = "No such file or directory"; },
       "No such file or directory"},
      {"no executable folder", [](FakeHost& h) { h.executable = "quillbox"; },
       "Failed to determine updater package extract path."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each row keeps one row's change from reaching the next. Only the config is
    // copied; the rest are the fake's defaults.
    auto changed = std::make_shared<FakeHost>();
    changed->config = host->config;
    c.change(*changed);
    const auto client = UpdateClient::build(changed);
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().text(), c.text);
  }
  // An http endpoint like the one refused above, now with the insecure setting, so the client
  // builds.
  auto insecure = std::make_shared<FakeHost>();
  insecure->config.endpoints = {url("http://127.0.0.1:1/latest.json")};
  insecure->config.dangerous_insecure_transport = true;
  EXPECT_TRUE(UpdateClient::build(insecure).has_value());
}

// make_updater_host turns plain values into a host. The test gives each part a recognizable value
// and looks for it on the client built from that host.
TEST(UpdaterHostParts, FeedTheClient) {
  int cleanups = 0;
  UpdaterHostParts parts;
  parts.config.endpoints = {url(manifest_url)};
  parts.config.pubkey = "key";
  parts.config.install_mode = WindowsInstallMode::quiet;
  parts.config.installer_args = {"/D=x"};
  parts.headers.add("X-App", "1");
  parts.target = "custom";
  parts.version = *base::SemVer::parse("3.1.4");
  parts.product_name = "Quillbox";
  parts.process_arguments = {"/opt/q/quillbox", "--flag"};
  // The client keeps only the folder of this path, /opt/q, as the checks below show.
  parts.executable_path = [] {
    return quillbox::result<std::filesystem::path>(std::filesystem::path("/opt/q/quillbox"));
  };
  // Refers to the local counter, so the hook must not be called after the test body ends.
  parts.exit_cleanup = [&] { ++cleanups; };
  const auto client = UpdateClient::build(make_updater_host(std::move(parts)));
  ASSERT_TRUE(client.has_value()) << client.error().text();
  EXPECT_EQ(client->current_version().to_string(), "3.1.4");
  EXPECT_EQ(client->custom_target(), "custom");
  const auto& settings = client->request_settings();
  EXPECT_EQ(settings.install_mode, WindowsInstallMode::quiet);
  EXPECT_EQ(settings.installer_args, std::vector<std::string>{"/D=x"});
  EXPECT_EQ(settings.process_args, (std::vector<std::string>{"/opt/q/quillbox", "--flag"}));
  EXPECT_EQ(*settings.headers.find("x-app"), "1");
  EXPECT_EQ(settings.executable_folder, std::filesystem::path("/opt/q"));
  // A count of exactly 1 afterwards also shows that building the client did not run the cleanup
  // itself.
  settings.exit_hook();
  EXPECT_EQ(cleanups, 1);

  // executable_path is left unset here. Calling an empty std::function would throw, but the host
  // must report this as an ordinary io error.
  UpdaterHostParts no_path;
  no_path.config.endpoints = {url(manifest_url)};
  const auto failed = UpdateClient::build(make_updater_host(std::move(no_path)));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), UpdateErrorKind::io);
}

// Follows a release from the manifest into the UpdateInfo. The version loses its leading v, and
// the target is the operating-system word alone although the platform key was "linux-x86_64" or
// its Windows counterpart.
TEST_F(UpdateClientTest, FindsNewerRelease) {
  server.route(manifest_url, body(manifest("v2.0.0")));
  const auto found = check();
  ASSERT_TRUE(found.has_value()) << found.error().text();
  ASSERT_TRUE(found->has_value());
  const UpdateInfo& info = **found;
  EXPECT_EQ(info.version, "2.0.0");
  EXPECT_EQ(info.current_version, "1.0.1");
  EXPECT_EQ(info.notes, "n");
  ASSERT_TRUE(info.date.has_value());
  EXPECT_EQ(base::format_rfc3339(*info.date).value(), "2026-01-02T03:04:05Z");
  EXPECT_EQ(info.target, own_os);
  EXPECT_EQ(info.download_url.href(), "https://updates.example/p.bin");
  EXPECT_EQ(info.signature, "sig");
  // The manifest is kept as received, so its version still reads "v2.0.0". Comparing parsed values
  // makes spacing and key order irrelevant.
  EXPECT_EQ(info.raw_json, nlohmann::json::parse(manifest("v2.0.0")));
  EXPECT_EQ(info.settings.product_name, "Quillbox");
  EXPECT_EQ(info.settings.pubkey, "key");
  EXPECT_EQ(info.settings.executable_folder, std::filesystem::path("/opt/quillbox"));
  // Calling an empty hook would throw, so its presence is asserted first.
  ASSERT_TRUE(info.settings.exit_hook);
  info.settings.exit_hook();
  EXPECT_EQ(host->exit_cleanups, 1);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_NE(requests[0].headers.find("Accept"), nullptr);
  EXPECT_EQ(*requests[0].headers.find("Accept"), "application/json");
  EXPECT_FALSE(requests[0].user_agent.empty());
}

TEST_F(UpdateClientTest, NothingForEqualOrLowerVersions) {
  // In semantic versioning a pre-release ranks below its release, so 1.0.1-beta.1 is lower than
  // 1.0.1. In 0.9.9+5 the numbers decide before the build part is looked at.
  for (const char* version : {"1.0.1", "1.0.0", "1.0.1-beta.1", "0.9.9+5"}) {
    SCOPED_TRACE(version);
    server.route(manifest_url, body(manifest(version)));
    const auto found = check();
    ASSERT_TRUE(found.has_value()) << found.error().text();
    EXPECT_FALSE(found->has_value());
  }
  // Build metadata does count here when the rest is equal: 1.0.1+2 is offered to a host at 1.0.1,
  // although semantic versioning itself leaves it out of precedence.
  server.route(manifest_url, body(manifest("1.0.1+2")));
  const auto build_newer = check();
  ASSERT_TRUE(build_newer.has_value());
  EXPECT_TRUE(build_newer->has_value());
}

// The same release is withheld without the option, as the version test above shows.
TEST_F(UpdateClientTest, AllowDowngradesOffersLowerRelease) {
  server.route(manifest_url, body(manifest("1.0.0")));
  const auto found = check(with([](auto& o) { o.allow_downgrades = true; }));
  ASSERT_TRUE(found.has_value()) << found.error().text();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "1.0.0");
}

TEST_F(UpdateClientTest, MissingTargetFailsEvenWhenNotNewer) {
  // The version equals the host's own. If versions were compared first, the answer would be
  // "nothing to install"; the error shows that the platform is looked up before that.
  server.route(manifest_url, body(manifest("1.0.1", other_os + "-x86_64")));
  const auto found = check();
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text(), "None of the fallback platforms `[\"" + own_os +
                                      "-x86_64\"]` were found in the response `platforms` object");

  // A known bundle type adds a more specific key, which is tried first: "linux-x86_64-deb", then
  // "linux-x86_64".
  host->bundle = BundleType::deb;
  const auto with_installer = check();
  ASSERT_FALSE(with_installer.has_value());
  EXPECT_EQ(with_installer.error().text(), "None of the fallback platforms `[\"" + own_os + "-x86_64-deb\", \"" +
                                               own_os + "-x86_64\"]` were found in the response `platforms` object");

  // A target named by the caller is looked up alone, without fallbacks, even though the bundle
  // type is still set.
  const auto custom = check(with([](auto& o) { o.target = "my-target"; }));
  ASSERT_FALSE(custom.has_value());
  EXPECT_EQ(custom.error().text(), "the platform `my-target` was not found in the response `platforms` object");
}

TEST_F(UpdateClientTest, ExpandsEndpointVariables) {
  // The build part is there for its plus sign, which must reach the server percent-encoded:
  // 1.0.1+7 becomes 1.0.1%2B7.
  host->current = *base::SemVer::parse("1.0.1+7");
  host->bundle = BundleType::appimage;
  host->config.endpoints = {
      url("https://updates.example/u/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}")};
  const std::string expanded = "https://updates.example/u/" + own_os + "/x86_64/1.0.1%2B7?kind=appimage";
  // Only the fully expanded URL is routed, so a placeholder left over or filled in wrongly would
  // make the check fail.
  server.route(expanded, status(204));
  const auto found = check();
  ASSERT_TRUE(found.has_value()) << found.error().text();
  EXPECT_FALSE(found->has_value());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].url, expanded);

  // A custom target replaces only {{target}}; the architecture, version and bundle type are filled
  // in as before.
  server.route("https://updates.example/u/custom/x86_64/1.0.1%2B7?kind=appimage", status(204));
  EXPECT_TRUE(check(with([](auto& o) { o.target = "custom"; })).has_value());
}

struct LoopCase {
  const char* name;
  std::vector<FakeResponse> answers;  // one per endpoint; a send failure when send_failure is set
  const char* error;                  // nullptr: success
  bool update;                        // on success: whether an update was found
  // How many endpoints were asked, which shows where the loop stopped.
  std::size_t requests;
};

TEST_F(UpdateClientTest, EndpointLoopTable) {
  // The error text is built from the failure's own URL, so it has to match the first endpoint the
  // loop below creates.
  base::HttpError refused;
  refused.kind = base::HttpErrorKind::request;
  refused.url = "https://e0.example/latest.json";
  // Three answers end the loop at once: a 204, a usable manifest, and a body that is not JSON. A
  // transport failure, a non-2xx status and JSON without the needed fields move on to the next
  // endpoint. If none succeeds, an earlier failure is kept over a later bad status, which has only
  // the general message to offer.
  const LoopCase cases[] = {
      {"204 ends the check", {status(204), body(manifest("2.0.0"))}, nullptr, false, 1},
      {"non-2xx alone", {status(404)}, "Could not fetch a valid release JSON from the remote", false, 1},
      {"non-2xx then good", {status(500), body(manifest("2.0.0"))}, nullptr, true, 2},
      {"send failure then non-2xx keeps the send failure",
       {send_fails(refused), status(404)},
       "error sending request for url (https://e0.example/latest.json)",
       false,
       2},
      {"send failure then good", {send_fails(refused), body(manifest("2.0.0"))}, nullptr, true, 2},
      {"bad manifest then non-2xx keeps the manifest failure",
       {body(R"({"url":"https://x/p","signature":"s"})"), status(503)},
       "missing field `version`",
       false,
       2},
      {"bad manifest then good", {body(R"({"version":"2"})"), body(manifest("2.0.0"))}, nullptr, true, 2},
      {"empty body ends the check",
       {FakeResponse{}, body(manifest("2.0.0"))},
       "error decoding response body",
       false,
       1},
      {"not JSON ends the check", {body("<html>"), body(manifest("2.0.0"))}, "error decoding response body", false, 1},
      {"good stops the loop", {body(manifest("2.0.0")), status(204)}, nullptr, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row starts the request count at zero and drops the routes of earlier
    // rows. The fixture's check() would use the shared server, so the client is built here
    // directly.
    FakeServer fresh;
    host->config.endpoints.clear();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const std::string endpoint = "https://e" + std::to_string(i) + ".example/latest.json";
      host->config.endpoints.push_back(url(endpoint));
      fresh.route(endpoint, c.answers[i]);
    }
    UpdateCheckOptions options;
    options.http_client_factory = fresh.factory();
    auto client = UpdateClient::build(host, options);
    ASSERT_TRUE(client.has_value());
    const auto found = client->check();
    EXPECT_EQ(fresh.requests().size(), c.requests);
    if (c.error != nullptr) {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().text(), c.error);
    } else {
      ASSERT_TRUE(found.has_value()) << found.error().text();
      EXPECT_EQ(found->has_value(), c.update);
    }
  }
}

TEST_F(UpdateClientTest, PageOptions) {
  server.route(manifest_url, status(204));
  ASSERT_TRUE(check(with([](auto& o) {
                // The two spellings of X-Test are one header, and the later value replaces the
                // earlier, so three entries leave two fields. An Accept header from the caller
                // wins over the client's own application/json.
                o.headers = {{"X-Test", "1"}, {"x-test", "2"}, {"Accept", "text/plain"}};
              })).has_value());
  const auto sent = server.requests().back().headers;
  ASSERT_EQ(sent.fields().size(), 2u);
  EXPECT_EQ(sent.fields()[0].second, "2");
  EXPECT_EQ(*sent.find("Accept"), "text/plain");

  // A space is not allowed in a header name, nor a line break in a value, where it would start a
  // new header line.
  const auto bad_name = check(with([](auto& o) { o.headers = {{"X Test", "1"}}; }));
  ASSERT_FALSE(bad_name.has_value());
  EXPECT_EQ(bad_name.error().kind(), UpdateErrorKind::http_protocol);
  const auto bad_value = check(with([](auto& o) { o.headers = {{"X-Test", "a\nb"}}; }));
  ASSERT_FALSE(bad_value.has_value());
  EXPECT_EQ(bad_value.error().kind(), UpdateErrorKind::http_protocol);

  // An unusable proxy address is an error, not a reason to go on without a proxy.
  const auto bad_proxy = check(with([](auto& o) { o.proxy = "not a url"; }));
  ASSERT_FALSE(bad_proxy.has_value());
  EXPECT_EQ(bad_proxy.error().kind(), UpdateErrorKind::url_syntax);

  ASSERT_TRUE(check(with([](auto& o) {
                o.timeout = std::chrono::milliseconds(1500);
                o.proxy = "http://127.0.0.1:3128";
              })).has_value());
  const auto request = server.requests().back();
  EXPECT_EQ(request.timeout, std::chrono::milliseconds(1500));
  // The proxy given as an option also serves https targets. It comes back in normalized form, with
  // a trailing slash.
  EXPECT_EQ(request.proxy.proxy_for("https", "updates.example"), "http://127.0.0.1:3128/");
}

}  // namespace
}  // namespace quillbox::update
