// SPDX-License-Identifier: MIT
#include "bridge/command/command_invocation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;
using testing::main_webview;

// Checks what a command handler reads from its invocation: typed arguments with their exact error
// texts, channel references, permission scopes, and the one-shot responder. The fixture supplies a
// fake web view and a queue, and its invocation() builds a CommandInvocation from a payload with
// defaults for the rest. Tests pass that invocation to argument, grant_scope or service_scope and
// compare the value or the error. The responder it installs discards answers, so the one-shot rule
// is tested separately on a bare CommandResponder.
struct Fixture {
  std::shared_ptr<testing::FakeWebViews> views;
  WebViewRef webview;
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();

  Fixture() { std::tie(views, webview) = main_webview(); }

  // An empty service stands for one of the application's own commands; the scope test relies on
  // that to reach the __app-acl__ entry. Only the scope test passes grants and access, the
  // argument tests leave both at their defaults.
  CommandInvocation invocation(RequestBody payload, std::string command = "greet", std::string service = {},
                               std::optional<std::vector<CommandGrant>> grants = std::nullopt,
                               std::shared_ptr<const AccessAuthority> access = nullptr) {
    return CommandInvocation(CommandInvocation::Parts{.webview = webview,
                                                      .command = std::move(command),
                                                      .service = std::move(service),
                                                      .payload = std::move(payload),
                                                      .headers = {},
                                                      .responder = CommandResponder([](CommandResponse) {}),
                                                      .grants = std::move(grants),
                                                      .access = std::move(access),
                                                      .channel_queue = queue});
  }
};

TEST(Argument, EveryCauseInTheInvalidArgsText) {
  Fixture f;
  struct Case {
    RequestBody payload;
    std::string key;
    std::string expected;
  };
  // An object without the key, an array and a bare text all give the missing-key cause, since none
  // has a member called name. A bytes payload and an empty key have causes of their own. In the
  // last four cases the key exists but holds the wrong type, and null counts as a wrong type for a
  // plain string, not as an absent argument.
  const Case cases[] = {
      {json::object(), "name", "invalid args `name` for command `greet`: command greet missing required key name"},
      {json::array({1}), "name", "invalid args `name` for command `greet`: command greet missing required key name"},
      {json("text"), "name", "invalid args `name` for command `greet`: command greet missing required key name"},
      {Bytes{1, 2}, "name",
       "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a "
       "bytes payload"},
      {json{{"name", "x"}}, "",
       "invalid args `` for command `greet`: command greet has an argument with no name with a non-optional value"},
      {json{{"name", 42}}, "name",
       "invalid args `name` for command `greet`: invalid type: integer `42`, expected a borrowed string"},
      {json{{"name", nullptr}}, "name",
       "invalid args `name` for command `greet`: invalid type: null, expected a borrowed string"},
      {json{{"name", true}}, "name",
       "invalid args `name` for command `greet`: invalid type: boolean `true`, expected a borrowed string"},
      {json{{"name", json::array()}}, "name",
       "invalid args `name` for command `greet`: invalid type: sequence, expected a borrowed string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto value = argument<std::string>(f.invocation(c.payload), c.key);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().text, c.expected);
  }
}

TEST(Argument, TypedConversions) {
  Fixture f;
  // One payload serves most conversions: u is the largest 32-bit unsigned value, big is one more,
  // and extra is not read by any check, showing that unused members cause no error.
  const auto inv = f.invocation(json{{"s", "héllo \"q\" \\"},
                                     {"u", 4294967295U},
                                     {"neg", -5},
                                     {"big", 4294967296ULL},
                                     {"b", false},
                                     {"d", 1.5},
                                     {"list", {1, 2, 3}},
                                     {"nothing", nullptr},
                                     {"extra", "ignored"}});
  EXPECT_EQ(*argument<std::string>(inv, "s"), "héllo \"q\" \\");
  EXPECT_EQ(*argument<std::uint32_t>(inv, "u"), 4294967295U);
  EXPECT_EQ(*argument<std::int32_t>(inv, "neg"), -5);
  // Out-of-range numbers are refused instead of wrapped: 4294967296 would become 0 in 32 bits, and
  // -5 would become 4294967291.
  EXPECT_EQ(argument<std::uint32_t>(inv, "big").error().text,
            "invalid args `big` for command `greet`: invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(argument<std::uint32_t>(inv, "neg").error().text,
            "invalid args `neg` for command `greet`: invalid value: integer `-5`, expected u32");
  EXPECT_EQ(*argument<bool>(inv, "b"), false);
  EXPECT_EQ(*argument<double>(inv, "d"), 1.5);
  EXPECT_EQ(*argument<std::vector<int>>(inv, "list"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(*argument<json>(inv, "list"), json({1, 2, 3}));
  // For an optional, an absent key and an explicit null both give nullopt, while a present value
  // converts as usual.
  EXPECT_EQ(*argument<std::optional<int>>(inv, "absent"), std::nullopt);
  EXPECT_EQ(*argument<std::optional<int>>(inv, "nothing"), std::nullopt);
  EXPECT_EQ(*argument<std::optional<int>>(inv, "neg"), -5);
  // A bytes payload has no keys to look up, so even an optional argument fails here instead of
  // reading as absent.
  EXPECT_FALSE(argument<std::optional<int>>(f.invocation(Bytes{}), "absent"));
}

TEST(Argument, ChannelValues) {
  Fixture f;
  struct Case {
    json value;
    std::optional<std::uint32_t> id;
    std::string cause;
  };
  // The text must start with the channel prefix, and the rest must be a whole decimal number that
  // fits 32 bits. A leading plus is accepted, so +17 gives 17, but a sign alone, a minus or
  // trailing letters give the invalid ID cause. A text without the prefix, even an empty one, gets
  // the channel string cause, and a value that is not a string is quoted back as JSON.
  const Case cases[] = {
      {"__CHANNEL__:17", 17U, ""},
      {"__CHANNEL__:+17", 17U, ""},
      {"__CHANNEL__:4294967295", 4294967295U, ""},
      {"__CHANNEL__:4294967296", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:+", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:-1", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:12a", std::nullopt, "invalid channel ID"},
      {"CHANNEL:1", std::nullopt, "invalid channel string"},
      {"", std::nullopt, "invalid channel string"},
      {12, std::nullopt, "invalid channel value `12`, expected a string in the `__CHANNEL__:ID` format"},
      {json{{"id", 1}}, std::nullopt,
       "invalid channel value `{\"id\":1}`, expected a string in the `__CHANNEL__:ID` format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto channel = argument<Channel>(f.invocation(json{{"onEvent", c.value}}, "download", "updater"), "onEvent");
    if (c.id) {
      ASSERT_TRUE(channel) << channel.error().text;
      EXPECT_EQ(channel->id(), *c.id);
    } else {
      ASSERT_FALSE(channel);
      EXPECT_EQ(channel.error().text, "invalid args `onEvent` for command `download`: " + c.cause);
    }
  }
}

TEST(Scopes, GrantAndServiceScopesConvertAndCache) {
  struct UrlScope {
    std::string url;
    // The scope functions convert each stored JSON entry through this static from_json; its error
    // text appears after their own "error deserializing scope" prefix.
    static result<UrlScope> from_json(const json& value) {
      if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
        return fail("missing field `url`");
      }
      return UrlScope{value["url"].get<std::string>()};
    }
  };
  // Command scopes are stored under a number that a CommandGrant refers to, global scopes under a
  // service name.
  auto grant = std::make_shared<ResolvedGrant>();
  grant->command_scopes[1] = ScopeSet{{json{{"url", "a"}}}, {json{{"url", "b"}}}};
  grant->command_scopes[2] = ScopeSet{{json{{"url", "c"}}}, {}};
  grant->command_scopes[3] = ScopeSet{{json{{"nope", 1}}}, {}};
  grant->global_scopes["opener"] = ScopeSet{{json{{"url", "https://*"}}}, {}};
  grant->global_scopes["__app-acl__"] = ScopeSet{{json{{"url", "own"}}}, {}};
  grant->global_scopes["broken"] = ScopeSet{{}, {json(5)}};
  auto access = std::make_shared<const AccessAuthority>(grant, false);

  Fixture f;
  CommandGrant g1 = {GrantContext{}, {"main"}, {}, 1};
  CommandGrant none = {GrantContext{}, {"main"}, {}, std::nullopt};
  CommandGrant g2 = {GrantContext{}, {"main"}, {}, 2};
  const auto inv = f.invocation(json::object(), "open_url", "opener", std::vector{g1, none, g2}, access);
  // The scopes of the invocation's grants are merged in grant order: number 1 gives allow a and
  // deny b, the grant without a number adds nothing, and number 2 adds allow c. That makes two
  // allow entries and one deny entry.
  const auto scope = grant_scope<UrlScope>(inv);
  ASSERT_TRUE(scope) << scope.error().text;
  ASSERT_EQ(scope->allow.size(), 2U);
  EXPECT_EQ(scope->allow[0].url, "a");
  EXPECT_EQ(scope->allow[1].url, "c");
  ASSERT_EQ(scope->deny.size(), 1U);
  EXPECT_EQ(scope->deny[0].url, "b");

  const auto global = service_scope<UrlScope>(inv);
  ASSERT_TRUE(global);
  ASSERT_EQ(global->allow.size(), 1U);
  EXPECT_EQ(global->allow[0].url, "https://*");
  // Cached: the same converted object is handed out again.
  EXPECT_EQ(access->global_scope<UrlScope>("opener")->get(), access->global_scope<UrlScope>("opener")->get());
  EXPECT_EQ(access->command_scope<UrlScope>(1)->get(), access->command_scope<UrlScope>(1)->get());

  const auto own = service_scope<UrlScope>(f.invocation(json::object(), "greet", "", std::nullopt, access));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->allow.at(0).url, "own");
  // A service without a global entry gets an empty scope, not an error.
  const auto empty = service_scope<UrlScope>(f.invocation(json::object(), "x", "nothing", std::nullopt, access));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->allow.empty() && empty->deny.empty());

  // Scope 3 has no url member, and one entry that cannot be converted fails the whole lookup.
  CommandGrant g3 = {GrantContext{}, {"main"}, {}, 3};
  const auto bad = grant_scope<UrlScope>(f.invocation(json::object(), "x", "opener", std::vector{g3}, access));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "error deserializing scope: missing field `url`");
  // The bad entry sits in the deny list. It must fail too, because silently dropping a denial
  // would widen what is permitted.
  const auto bad_global = service_scope<std::string>(f.invocation(json::object(), "x", "broken", std::nullopt, access));
  ASSERT_FALSE(bad_global);
  EXPECT_EQ(bad_global.error().text,
            "error deserializing scope: invalid type: integer `5`, expected a borrowed string");
}

TEST(Responder, OneShotAcrossCopies) {
  int delivered = 0;
  std::string first;
  CommandResponder responder([&](CommandResponse r) {
    ++delivered;
    first = r.json();
  });
  // The copy shares the answered state with the first object, so an answer through either one
  // closes both, and the later answer 2 is refused with false.
  CommandResponder copy = responder;
  EXPECT_FALSE(responder.answered());
  EXPECT_TRUE(copy.respond(CommandResponse::json_text("1")));
  EXPECT_FALSE(responder.respond(CommandResponse::json_text("2")));
  EXPECT_TRUE(responder.answered());
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(first, "1");

  bool called = false;
  {
    // Destroying a responder that was never used does not run its callback; the request simply
    // stays unanswered.
    CommandResponder dropped([&](CommandResponse) { called = true; });
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillbox::bridge
