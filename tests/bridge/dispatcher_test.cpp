// SPDX-License-Identifier: MIT
#include "bridge/command/dispatcher.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/greet.hpp"
#include "bridge/command/access_authority.hpp"
#include "dispatch_harness.hpp"

namespace quillbox::bridge {
namespace {

using testing::failure_text;
using testing::Harness;
using testing::local_grant;
using testing::remote_grant;
using testing::url;

// Tests how the dispatcher routes commands and decides access. A table of cases runs through the
// harness with the grant built here; further tests cover the invoke key, service order, what an
// invocation carries and queued channel bodies. The rest call find_grants, classify_origin,
// local_origin_texts and trusts_sender directly. The expectations rest on a fixed order: a wrong
// key ends a request without an answer, then origin and grants decide access, and only then is a
// service or the own-command handler looked up.
ResolvedGrant routing_grant() {
  ResolvedGrant grant;
  for (const char* key : {"plugin:updater|check", "plugin:updater|check|extra", "plugin:tray|new",
                          "plugin:updater|unknown", "plugin:window|title"}) {
    grant.allowed[key] = {local_grant({"main"})};
  }
  // The window pattern matches none of the harness's windows, so access can come only from the web
  // view pattern side-*.
  grant.allowed["plugin:webview|size"] = {local_grant({"nothing"}, {"side-*"})};
  // Denied locally, allowed for one remote site.
  grant.denied["plugin:updater|install"] = {local_grant({"main"})};
  // The local entry has no effect because of the local denial above. The remote entry still works,
  // since that denial does not cover its origin.
  grant.allowed["plugin:updater|install"] = {remote_grant("https://partner.example.org/*", {"main"}),
                                             local_grant({"main"})};
  return grant;
}

// One table row. The label becomes part of the test name, so it must be unique and use only
// letters, digits and underscores.
struct RouteCase {
  const char* label;
  std::string command;
  std::string origin;
  std::string webview;
  std::string expected;  // failure text, or "ok:<service>|<command>" for an echo, or "greeting"
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, AnswersAsTheTableSays) {
  const RouteCase& c = GetParam();
  Harness harness(routing_grant(), app::handle_command, false, {"updater", "window", "webview"});
  // Each row sends the name Ada; greet reads it and the echo services ignore it.
  const auto reply = harness.call(
      {.command = c.command, .origin = c.origin, .webview = c.webview, .body = nlohmann::json{{"name", "Ada"}}});
  ASSERT_TRUE(reply);
  if (c.expected.starts_with("ok:")) {
    ASSERT_EQ(reply->kind(), CommandResponse::Kind::json) << failure_text(reply);
    const auto value = nlohmann::json::parse(reply->json());
    EXPECT_EQ("ok:" + value["service"].get<std::string>() + "|" + value["command"].get<std::string>(), c.expected);
  } else if (c.expected == "greeting") {
    ASSERT_EQ(reply->kind(), CommandResponse::Kind::json) << failure_text(reply);
    EXPECT_EQ(reply->json(), "\"Hello, Ada! You've been greeted from C++!\"");
  } else {
    EXPECT_EQ(failure_text(reply), c.expected);
  }
}

// This variable does not hide the namespace app: a name in front of :: is looked up among
// namespaces and types only, so app::handle_command still resolves below.
const std::string app = "https://app.example.com";

// Own commands need no grant here because no manifest is declared, but they must come from the
// local origin: greet works from the window other and fails on another host, port or scheme. Port
// 443 is the https default and changes nothing. Names are compared exactly, so Greet and greet
// with a trailing blank are not found, the latter leaving two blanks in the text. A service key is
// split at the bars and a third piece is dropped. The channel fetch passes without a grant and
// fails later on its header.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RouteCase{"greet_local", "greet", app, "main", "greeting"},
        RouteCase{"greet_explicit_default_port", "greet", "https://app.example.com:443", "main", "greeting"},
        RouteCase{"greet_from_other_window_local", "greet", app, "other", "greeting"},
        RouteCase{"greet_other_host", "greet", "https://evil.example.com", "main", "Command greet not allowed by ACL"},
        RouteCase{"greet_other_port", "greet", "https://app.example.com:8443", "main",
                  "Command greet not allowed by ACL"},
        RouteCase{"greet_other_scheme", "greet", "http://app.example.com", "main", "Command greet not allowed by ACL"},
        RouteCase{"own_unknown_local", "Greet", app, "main", "Command Greet not found"},
        RouteCase{"own_trailing_blank", "greet ", app, "main", "Command greet  not found"},
        RouteCase{"service_allowed", "plugin:window|title", app, "main", "ok:window|title"},
        RouteCase{"service_other_window", "plugin:window|title", app, "other",
                  "Command plugin:window|title not allowed by ACL"},
        RouteCase{"service_remote", "plugin:window|title", "https://evil.example.com", "main",
                  "Command plugin:window|title not allowed by ACL"},
        RouteCase{"service_not_granted", "plugin:window|set_title", app, "main",
                  "Command plugin:window|set_title not allowed by ACL"},
        RouteCase{"extra_bar_piece_ignored", "plugin:updater|check|extra", app, "main", "ok:updater|check"},
        RouteCase{"no_bar", "plugin:updater", app, "main", "Command plugin:updater not allowed by ACL"},
        RouteCase{"service_missing", "plugin:tray|new", app, "main", "plugin tray not found"},
        RouteCase{"command_unknown_to_service", "plugin:updater|unknown", app, "main", "Command unknown not found"},
        RouteCase{"webview_pattern", "plugin:webview|size", app, "side-panel", "ok:webview|size"},
        RouteCase{"webview_pattern_no_match", "plugin:webview|size", app, "main",
                  "Command plugin:webview|size not allowed by ACL"},
        RouteCase{"denied_local", "plugin:updater|install", app, "main",
                  "Command plugin:updater|install not allowed by ACL"},
        RouteCase{"denied_local_allowed_remote", "plugin:updater|install", "https://partner.example.org", "main",
                  "ok:updater|install"},
        RouteCase{"remote_pattern_no_match", "plugin:updater|install", "https://other.example.org", "main",
                  "Command plugin:updater|install not allowed by ACL"},
        RouteCase{"channel_fetch_remote", "plugin:__BRIDGE_CHANNEL__|fetch", "https://evil.example.com", "other",
                  "missing channel id header"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(Dispatcher, AppManifestGatesOwnCommandsLocally) {
  // With a manifest present, own commands need a grant even from the local origin, so the empty
  // grant refuses greet.
  Harness harness(ResolvedGrant{}, app::handle_command, /*has_app_manifest=*/true);
  EXPECT_EQ(failure_text(harness.call({.command = "greet"})), "Command greet not allowed by ACL");

  ResolvedGrant grant;
  // An own command is granted under its bare name, without the plugin: prefix.
  grant.allowed["greet"] = {local_grant({"main"})};
  Harness granted(std::move(grant), app::handle_command, true);
  const auto reply = granted.call({.command = "greet", .body = nlohmann::json{{"name", "x"}}});
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->is_failure()) << failure_text(reply);
}

TEST(Dispatcher, WrongInvokeKeyLeavesTheRequestUnansweredAndLogsWithoutKeys) {
  Harness harness(routing_grant(), app::handle_command, false, {"window"});
  // An own command, a granted service command and an unknown one must look the same to the sender:
  // none gets a reply, so the silence does not reveal whether the command exists.
  for (const std::string& command :
       {std::string("greet"), std::string("plugin:window|title"), std::string("nothing")}) {
    SCOPED_TRACE(command);
    ::testing::internal::CaptureStderr();
    const auto reply = harness.call({.command = command, .key = "wrong-key-wrong-key!"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reply);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(log.find("wrong-key"), std::string::npos);
    EXPECT_EQ(log.find(testing::test_key), std::string::npos);
  }
  // A key that is a prefix of the right one is just as wrong.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(harness.call({.command = "greet", .key = std::string(testing::test_key.substr(0, 19))}));
  ::testing::internal::GetCapturedStderr();
}

TEST(Dispatcher, ServicesAreSearchedInRegistrationOrder) {
  // Both instances give the same service name and differ only by tag, so the answer shows which
  // one was asked.
  struct Named final : Service {
    std::string tag;
    explicit Named(std::string t) : tag(std::move(t)) {}
    std::string_view name() const override { return "window"; }
    bool handle(CommandInvocation& invocation) override {
      invocation.resolve(tag);
      return true;
    }
  };
  Harness harness(routing_grant());
  harness.services->add(std::make_shared<Named>("first"));
  harness.services->add(std::make_shared<Named>("second"));
  const auto reply = harness.call({.command = "plugin:window|title"});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->json(), "\"first\"");
}

TEST(Dispatcher, InvocationCarriesTheMatchedGrantsAndServiceCommand) {
  // Copies what the handler sees into members, because the invocation is only lent to handle() and
  // the checks run after the call returns.
  struct Inspect final : Service {
    std::optional<std::vector<CommandGrant>> grants;
    std::string command, service;
    std::string_view name() const override { return "window"; }
    bool handle(CommandInvocation& invocation) override {
      grants = invocation.grants();
      command = invocation.command();
      service = invocation.service();
      invocation.resolve(nullptr);
      return true;
    }
  };
  ResolvedGrant grant;
  // The caller is web view main in window main. The first grant names another window and drops
  // out; ma* matches, and m?in matches with ? standing for the letter a. The third also names a
  // web view x that does not match, but a window match alone is enough. Two grants remain, in
  // their stored order.
  grant.allowed["plugin:window|title"] = {local_grant({"other"}), local_grant({"ma*"}), local_grant({"m?in"}, {"x"})};
  Harness harness(std::move(grant));
  auto inspect = std::make_shared<Inspect>();
  harness.services->add(inspect);
  harness.call({.command = "plugin:window|title"});
  ASSERT_TRUE(inspect->grants);
  ASSERT_EQ(inspect->grants->size(), 2U);
  EXPECT_EQ((*inspect->grants)[0].windows, std::vector<std::string>{"ma*"});
  EXPECT_EQ((*inspect->grants)[1].windows, std::vector<std::string>{"m?in"});
  EXPECT_EQ(inspect->command, "title");
  EXPECT_EQ(inspect->service, "window");
}

TEST(Dispatcher, ChannelFetchFromAnyOriginHandsOutQueuedBodiesOnce) {
  Harness harness(ResolvedGrant{});
  const std::uint32_t json_id = harness.dispatcher->channel_queue()->push(ChannelBody{std::string("[1,2]")});
  const std::uint32_t raw_id = harness.dispatcher->channel_queue()->push(ChannelBody{Bytes{7, 8}});
  // Each fetch comes from a foreign origin and the window other with an empty grant, and names the
  // wanted body by number in a header.
  const auto fetch = [&](std::uint32_t id) {
    return harness.call({.command = "plugin:__BRIDGE_CHANNEL__|fetch",
                         .origin = "https://anywhere.example.net",
                         .webview = "other",
                         .body = nlohmann::json(nullptr),
                         .headers = {{"Bridge-Channel-Id", std::to_string(id)}}});
  };
  const auto json_reply = fetch(json_id);
  ASSERT_TRUE(json_reply);
  // The reply kind follows the stored body: text goes out as JSON and Bytes as raw.
  ASSERT_EQ(json_reply->kind(), CommandResponse::Kind::json);
  EXPECT_EQ(json_reply->json(), "[1,2]");
  const auto raw_reply = fetch(raw_id);
  ASSERT_TRUE(raw_reply);
  ASSERT_EQ(raw_reply->kind(), CommandResponse::Kind::raw);
  EXPECT_EQ(raw_reply->bytes(), (Bytes{7, 8}));
  // Fetching removes the body, so a second request for the same id finds nothing.
  EXPECT_EQ(failure_text(fetch(json_id)), "data not found");
  // Other commands of the channel service are not exempt.
  EXPECT_EQ(failure_text(
                harness.call({.command = "plugin:__BRIDGE_CHANNEL__|other", .origin = "https://anywhere.example.net"})),
            "Command plugin:__BRIDGE_CHANNEL__|other not allowed by ACL");
}

TEST(FindGrants, DeniedBeforeAllowedAndContextRules) {
  ResolvedGrant grant;
  grant.allowed["k"] = {local_grant({"main"}), remote_grant("https://*.example.org/*", {"main"})};
  grant.denied["k"] = {remote_grant("https://bad.example.org/*", {"nothing"})};
  const auto local = RequestOrigin::local();
  const auto good = RequestOrigin::remote(url("https://good.example.org/page"));
  const auto bad = RequestOrigin::remote(url("https://bad.example.org/page"));
  const auto elsewhere = RequestOrigin::remote(url("https://example.com/"));

  const auto local_result = find_grants(grant, "k", "main", "main", local);
  ASSERT_TRUE(local_result);
  // Only the local entry is returned: a remote entry does not count for a local caller even though
  // the window matches.
  EXPECT_EQ(local_result->size(), 1U);
  EXPECT_EQ((*local_result)[0].context.kind, GrantContext::Kind::local);
  const auto good_result = find_grants(grant, "k", "main", "main", good);
  ASSERT_TRUE(good_result);
  EXPECT_EQ((*good_result)[0].context.kind, GrantContext::Kind::remote);
  // The denial names another window, yet it applies: denials match by context alone.
  EXPECT_FALSE(find_grants(grant, "k", "main", "main", bad));
  EXPECT_FALSE(find_grants(grant, "k", "main", "main", elsewhere));
  // Unlike a denial, an allowed entry must match the caller's window or web view as well as the
  // context.
  EXPECT_FALSE(find_grants(grant, "k", "other", "other", local));
  EXPECT_FALSE(find_grants(grant, "missing", "main", "main", local));
}

TEST(OriginRules, ClassifyEachRuleOnBothPlatformForms) {
  // With the flag set, a custom scheme appears as a host name under localhost, such as
  // frontend.localhost over http or https. Without it, the scheme itself is used with the host
  // localhost.
  constexpr PlatformForm windows_form{.scheme_as_subdomain = true};
  constexpr PlatformForm linux_form{.scheme_as_subdomain = false};
  struct Case {
    std::string origin;
    PlatformForm form;
    bool local;
  };
  // The application's origin is local in both forms. Path, query, letter case and the default port
  // make no difference, but another port, another scheme or a longer host does. A custom scheme
  // counts as local only in the spelling of its own form, so the same frontend text is local in
  // one form and remote in the other.
  const Case cases[] = {
      {"https://app.example.com", linux_form, true},
      {"https://app.example.com:443/deep/page?q", linux_form, true},
      {"https://APP.example.com", linux_form, true},
      {"https://app.example.com:444", linux_form, false},
      {"http://app.example.com", linux_form, false},
      {"https://app.example.com.evil.net", linux_form, false},
      {"frontend://localhost", linux_form, true},
      {"frontend://localhost/index.html", linux_form, true},
      {"http://frontend.localhost", linux_form, false},
      {"custom://localhost", linux_form, true},
      {"ipc://localhost", linux_form, false},
      {"http://frontend.localhost", windows_form, true},
      {"https://frontend.localhost", windows_form, true},
      {"frontend://localhost", windows_form, false},
      {"http://custom.localhost", windows_form, true},
      {"https://custom.localhost", windows_form, true},
      {"http://ipc.localhost", windows_form, false},
      {"http://unknown.localhost", windows_form, false},
      {"https://app.example.com", windows_form, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin + (c.form.scheme_as_subdomain ? " (windows form)" : " (linux form)"));
    // ipc is listed among the custom schemes, yet the table expects it to be classed as remote in
    // both forms.
    const OriginRules rules{
        .app_url = url("https://app.example.com/"), .custom_schemes = {"custom", "ipc"}, .form = c.form};
    const RequestOrigin origin = classify_origin(url(c.origin), rules);
    EXPECT_EQ(origin.is_local(), c.local);
    if (!c.local) {
      // A remote origin must keep its full URL, since remote grants are matched against it.
      ASSERT_TRUE(origin.url());
      EXPECT_EQ(origin.url()->href(), url(c.origin).href());
    }
  }
  // The texts an Origin header carries for each local origin, and nothing the rules refuse.
  const auto texts = [&](PlatformForm form, std::optional<base::Url> app_location) {
    return local_origin_texts(
        OriginRules{.app_url = std::move(app_location), .custom_schemes = {"custom", "ipc"}, .form = form});
  };
  // The path of the application URL is dropped, ipc is left out, and the order is frontend, custom
  // schemes, application.
  EXPECT_EQ(texts(linux_form, url("https://app.example.com/pdf/")),
            (std::vector<std::string>{"frontend://localhost", "custom://localhost", "https://app.example.com"}));
  // In this form each scheme yields two texts, http first and then https. The port 8080 stays
  // because it is not the http default.
  EXPECT_EQ(texts(windows_form, url("http://127.0.0.1:8080/")),
            (std::vector<std::string>{"http://frontend.localhost", "https://frontend.localhost",
                                      "http://custom.localhost", "https://custom.localhost", "http://127.0.0.1:8080"}));
  EXPECT_EQ(texts(linux_form, url("https://app.example.com:443/")).back(), "https://app.example.com");
}

TEST(Dispatcher, TrustsOnlyLocalOriginsWithTheKey) {
  // The grant is empty, which shows that the answer of trusts_sender does not need any granted
  // command.
  Harness harness(ResolvedGrant{});
  struct Case {
    std::string origin;
    bool trusted;
  };
  // The asset scheme's root passes but the bridge scheme's root does not. The text null and the
  // empty text are refused, as are hosts that only resemble the application's.
  const Case cases[] = {
      {"https://app.example.com", true},
      {custom_scheme_root(asset_scheme, false), true},
      // Written differently from the engine's form, they are still read as the same origin.
      {"HTTPS://APP.example.com:443", true},
      {"https://app.example.com/", true},
      {"https://app.example.com.evil.net", false},
      {"https://app.example.com:8443", false},
      {"https://app.example.co", false},
      {"http://app.example.com", false},
      {"https://evil.net", false},
      {custom_scheme_root(bridge_scheme, false), false},
      {"null", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(harness.dispatcher->trusts_sender(c.origin, testing::test_key), c.trusted);
    // A wrong or empty key is refused even for origins that pass with the right one.
    EXPECT_FALSE(harness.dispatcher->trusts_sender(c.origin, "not-the-key"));
    EXPECT_FALSE(harness.dispatcher->trusts_sender(c.origin, ""));
  }
}

}  // namespace
}  // namespace quillbox::bridge
