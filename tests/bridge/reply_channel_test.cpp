// SPDX-License-Identifier: MIT
#include "bridge/channel/reply_channel.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridge/scripts/callback_script.hpp"
#include "bridge/channel/channel_fetch_service.hpp"
#include "bridge/command/command_invocation.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

using testing::main_webview;

// Checks how values become JavaScript and how ReplyChannel delivers them to a page callback. Small
// bodies are pasted into the callback script; larger ones go into a ChannelDataQueue, and the
// script carries an id with which the page fetches them. ChannelFixture plays both sides: tests
// send through a channel, read the evaluated scripts, then call ChannelFetchService on the same
// queue to collect the body. Ordered channels add an index to each message and finish with an end
// message.
std::string json_of_size(std::size_t size, char open = '[') {
  // A valid JSON array or string of exactly `size` bytes.
  if (open == '[') return "[\"" + std::string(size - 4, 'x') + "\"]";
  return "\"" + std::string(size - 2, 'x') + "\"";
}

// The second id is the largest 32-bit unsigned value, which must be printed as such and not as -1.
TEST(CallbackScript, Form) {
  EXPECT_EQ(callback_script(42, "{\"a\":1}"), "window.__BRIDGE_INTERNALS__.runCallback(42, {\"a\":1})");
  EXPECT_EQ(callback_script(4294967295U, "null"), "window.__BRIDGE_INTERNALS__.runCallback(4294967295, null)");
}

// Arrays and objects are wrapped from 10241 characters on, while a string of that length stays
// literal. The object row subtracts 8 for the six characters before its letters and the two after,
// so it is 10241 long in all.
TEST(ValueExpression, JsonParseWrappingAtTheBoundaries) {
  struct Case {
    std::string text;
    bool wrapped;
  };
  const Case cases[] = {
      {json_of_size(10240), false},
      {json_of_size(10241), true},
      {"{\"k\":\"" + std::string(10241 - 8, 'y') + "\"}", true},
      {json_of_size(10241, '"'), false},
      {"", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    const std::string expression = value_expression(std::string_view(c.text));
    if (c.wrapped) {
      EXPECT_EQ(expression, "JSON.parse('" + c.text + "')");
    } else {
      EXPECT_EQ(expression, c.text);
    }
  }
  // Characters, not bytes, are counted: 10240 two-byte letters stay literal.
  std::string wide = "[\"";
  // With the four ASCII characters this makes 10240 characters but 20476 bytes, so a byte count
  // would wrap it.
  for (int i = 0; i < 10236; ++i) wide += "\xC3\xA9";
  wide += "\"]";
  EXPECT_EQ(value_expression(std::string_view(wide)), wide);
}

TEST(ValueExpression, EscapesQuotesAndBackslashesAndHonoursTheCeiling) {
  const std::string text = "[\"it's \\\"q\\\"" + std::string(10241, 'z') + "\"]";
  std::string escaped;
  for (const char c : text) {
    // The JSON text sits inside a single-quoted JavaScript string, so both characters need a
    // backslash. Unescaped, the quote in "it's" would end the string, and JavaScript would consume
    // the backslashes that JSON.parse needs to see.
    if (c == '\\' || c == '\'') escaped.push_back('\\');
    escaped.push_back(c);
  }
  const std::string wrapped = "JSON.parse('" + escaped + "')";
  EXPECT_EQ(value_expression(std::string_view(text)), wrapped);
  // The limit is exclusive: a ceiling one above the wrapped length allows wrapping, a ceiling
  // equal to it does not.
  EXPECT_EQ(detail::value_expression(text, wrapped.size() + 1), wrapped);
  EXPECT_EQ(detail::value_expression(text, wrapped.size()), text);  // would reach the ceiling: literal
  EXPECT_EQ(max_json_parse_expression, 1073741822U);
  EXPECT_EQ(value_expression(nlohmann::json{{"a", "b"}}), "{\"a\":\"b\"}");
}

// Only a member name that reads "__proto__" needs JSON.parse; a string value that reads the
// same, or a name that only starts so, is pasted as it is.
TEST(ValueExpression, ProtoMemberNamesAreFoundHoweverTheyAreWritten) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"__proto__":{}})", true},     {R"({"a":[{"b":1,"__proto__":null}]})", true},
      {R"({"\u005f_proto__":1})", true}, {R"({"__proto\u005F\u005f":1})", true},
      {"{\"__proto__\" \t\n:1}", true},  {R"({"a":"__proto__"})", false},
      {R"(["__proto__",":"])", false},   {R"({"__proto__x":1,"x__proto__":2})", false},
      {R"({"\\__proto__":1})", false},   {R"({"a\"__proto__":1})", false},
      {R"("__proto__")", false},         {"", false},
  };
  for (const auto& [text, wrapped] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(has_proto_member(text), wrapped);
    std::string escaped;
    for (const char c : text) {
      if (c == '\\' || c == '\'') escaped.push_back('\\');
      escaped.push_back(c);
    }
    // These texts are far below the length limit, so only the member name can cause wrapping.
    const std::string expected = wrapped ? "JSON.parse('" + escaped + "')" : text;
    EXPECT_EQ(value_expression(std::string_view(text)), expected);
    EXPECT_EQ(literal_expression(text), expected);
  }
}

struct ChannelFixture {
  std::shared_ptr<testing::FakeWebViews> views;
  WebViewRef webview;
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
  ChannelFixture() { std::tie(views, webview) = main_webview(); }

  // Runs the channel-fetch command with the given header value; returns the response.
  std::optional<CommandResponse> fetch(std::optional<std::string> id_header) {
    // A new service for each fetch is enough, since the waiting bodies live in the shared queue.
    ChannelFetchService service(queue);
    base::HttpHeaders headers;
    if (id_header) headers.add("bridge-channel-id", *id_header);
    // Filled by the responder during handle(); it stays empty if the service doesn't answer before
    // returning, which callers assert against.
    std::optional<CommandResponse> out;
    CommandInvocation invocation(
        CommandInvocation::Parts{.webview = webview,
                                 .command = "fetch",
                                 .service = "__BRIDGE_CHANNEL__",
                                 .payload = nlohmann::json(nullptr),
                                 .headers = headers,
                                 .responder = CommandResponder([&](CommandResponse r) { out = r; }),
                                 .grants = std::nullopt,
                                 .access = nullptr,
                                 .channel_queue = queue});
    EXPECT_TRUE(service.handle(invocation));
    return out;
  }
};

// For id 0 this gives 'Bridge-Channel-Id': "0", the header text by which a fetching script is told
// from an inline one.
std::string fetch_script_marker(std::uint32_t data_id) {
  return "'Bridge-Channel-Id': \"" + std::to_string(data_id) + "\"";
}

// The limit lies between 8191 bytes, sent inline, and 8192, queued. A plain channel has no message
// order, so its fetching script carries a null index.
TEST(ReplyChannel, PlainJsonInlineOrQueued) {
  ChannelFixture f;
  ReplyChannel channel(ReplyChannel::Kind::plain, 9, f.webview, f.queue);
  const std::string small = json_of_size(8191);
  const std::string large = json_of_size(8192);
  ASSERT_TRUE(channel.send_json(small));
  ASSERT_TRUE(channel.send_json(large));
  const auto scripts = f.views->scripts();
  ASSERT_EQ(scripts.size(), 2U);
  EXPECT_EQ(scripts[0], callback_script(9, small));
  EXPECT_NE(scripts[1].find(fetch_script_marker(0)), std::string::npos) << scripts[1];
  EXPECT_NE(scripts[1].find("runCallback(9, index === null"), std::string::npos);
  EXPECT_NE(scripts[1].find("const index = null;"), std::string::npos);
  EXPECT_NE(scripts[1].find("\"plugin:__BRIDGE_CHANNEL__|fetch\""), std::string::npos);

  const auto first = f.fetch("0");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->kind(), CommandResponse::Kind::json);
  EXPECT_EQ(first->json(), large);
  // Fetching takes the entry out of the queue, so the same id can't be read twice.
  const auto second = f.fetch("0");
  ASSERT_TRUE(second && second->is_failure());
  EXPECT_EQ(second->failure_value(), "data not found");
}

// Raw bodies have a lower limit than JSON: 1023 bytes go inline and 1024 are queued. The inline
// sends use no queue id, so the third body gets id 0.
TEST(ReplyChannel, PlainRawInlineOrQueued) {
  ChannelFixture f;
  ReplyChannel channel(ReplyChannel::Kind::plain, 3, f.webview, f.queue);
  ASSERT_TRUE(channel.send_raw(Bytes{1, 2, 255}));
  ASSERT_TRUE(channel.send_raw(Bytes(1023, 7)));
  ASSERT_TRUE(channel.send_raw(Bytes(1024, 7)));
  const auto scripts = f.views->scripts();
  ASSERT_EQ(scripts.size(), 3U);
  EXPECT_EQ(scripts[0], "window.__BRIDGE_INTERNALS__.runCallback(3, new Uint8Array([1,2,255]).buffer)");
  EXPECT_NE(scripts[1].find("new Uint8Array("), std::string::npos);
  EXPECT_EQ(scripts[1].find("Bridge-Channel-Id"), std::string::npos);
  EXPECT_NE(scripts[2].find(fetch_script_marker(0)), std::string::npos);
  // A leading plus sign is accepted, so "+0" finds entry 0.
  const auto fetched = f.fetch("+0");
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->kind(), CommandResponse::Kind::raw);
  EXPECT_EQ(fetched->bytes(), Bytes(1024, 7));
}

// The end message belongs to the last reference, not to the first one dropped. Inline and queued
// messages share one counter: the three sends take 0, 1 and 2, so the end carries 3.
TEST(ReplyChannel, OrderedIndexesAndEndMessage) {
  ChannelFixture f;
  {
    auto channel = std::make_shared<ReplyChannel>(ReplyChannel::Kind::ordered, 5, f.webview, f.queue);
    auto second_reference = channel;
    ASSERT_TRUE(channel->send_json("1"));
    ASSERT_TRUE(channel->send_raw(Bytes{9}));
    ASSERT_TRUE(second_reference->send_json(json_of_size(9000)));
    // Drops one of two references; the other goes at the closing brace, and only then is the end
    // sent.
    channel.reset();
    EXPECT_EQ(f.views->scripts().size(), 3U);  // still referenced: no end yet
  }
  const auto scripts = f.views->scripts();
  ASSERT_EQ(scripts.size(), 4U);
  EXPECT_EQ(scripts[0], "window.__BRIDGE_INTERNALS__.runCallback(5, { message: 1, index: 0 })");
  EXPECT_EQ(scripts[1],
            "window.__BRIDGE_INTERNALS__.runCallback(5, { message: new Uint8Array([9]).buffer, index: 1 })");
  EXPECT_NE(scripts[2].find("const index = 2;"), std::string::npos);
  EXPECT_EQ(scripts[3], "window.__BRIDGE_INTERNALS__.runCallback(5, { end: true, index: 3 })");
}

// An absent header and one that isn't a 32-bit unsigned number give the same failure. A
// well-formed id with no entry, such as 12, gets "data not found" instead.
TEST(ChannelFetch, HeaderErrors) {
  ChannelFixture f;
  for (const std::optional<std::string>& header :
       {std::optional<std::string>(), std::optional<std::string>("abc"), std::optional<std::string>("-1"),
        std::optional<std::string>("4294967296"), std::optional<std::string>("\x80"),
        std::optional<std::string>("+")}) {
    SCOPED_TRACE(header.value_or("<absent>"));
    const auto reply = f.fetch(header);
    ASSERT_TRUE(reply && reply->is_failure());
    EXPECT_EQ(reply->failure_value(), "missing channel id header");
  }
  const auto reply = f.fetch("12");
  ASSERT_TRUE(reply && reply->is_failure());
  EXPECT_EQ(reply->failure_value(), "data not found");
}

TEST(ChannelDataQueue, IdsWrapAndEachEntryIsTakenOnce) {
  ChannelDataQueue queue;
  // Starting at the largest 32-bit id makes the second push wrap to 0.
  queue.set_next_id_for_testing(4294967295U);
  EXPECT_EQ(queue.push(ChannelBody{std::string("a")}), 4294967295U);
  EXPECT_EQ(queue.push(ChannelBody{std::string("b")}), 0U);
  EXPECT_EQ(queue.size(), 2U);
  // Entries are found by id, not by age: the newer one is taken first and the older one stays
  // available.
  EXPECT_EQ(std::get<std::string>(queue.take(0)->value), "b");
  EXPECT_FALSE(queue.take(0));
  EXPECT_EQ(std::get<std::string>(queue.take(4294967295U)->value), "a");
  EXPECT_EQ(queue.size(), 0U);
}

}  // namespace
}  // namespace quillbox::bridge
