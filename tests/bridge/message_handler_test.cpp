// SPDX-License-Identifier: MIT
#include "bridge/command/message_handler.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridge/command/function_sink.hpp"
#include "bridge/channel/reply_channel.hpp"
#include "bridge/scripts/callback_script.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;
using testing::main_webview;

// Drives BridgeMessageHandler with message texts and observes both ends: the CommandRequest it
// hands to a sink, and the scripts evaluated in a fake web view. MessageFixture records requests
// and, when an answer is set, responds at once, so the reply script can be read right after the
// call. Replies may instead leave their body in the shared ChannelDataQueue, which is why the
// fixture keeps hold of it. The tests cover request building, malformed input, pages or views that
// have gone, and the choice of reply script.
struct MessageFixture {
  std::shared_ptr<testing::FakeWebViews> views;
  WebViewRef webview;
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
  std::vector<CommandRequest> requests;
  std::optional<CommandResponse> answer;  // what the fake dispatcher answers with

  MessageFixture() { std::tie(views, webview) = main_webview(); }

  // Each call builds a new handler over the same view and queue. The sink captures this, so the
  // fixture must outlive the handler.
  BridgeMessageHandler handler() {
    return BridgeMessageHandler(
        webview, function_sink([this](const WebViewRef&, CommandRequest request, CommandResponder responder) {
          requests.push_back(request);
          // Without an answer the responder is dropped unused, which suits tests that only look at
          // the request.
          if (answer) responder.respond(*answer);
        }),
        queue);
  }
};

// The callback ids differ so that a script shows which path was taken: 11 for success, 22 for
// failure.
json message(std::string cmd = "greet", bool blocked = false) {
  return json{{"cmd", cmd},
              {"callback", 11},
              {"error", 22},
              {"payload", {{"name", "Ada"}}},
              {"options", {{"headers", {{"X-One", "1"}}}, {"customProtocolIpcBlocked", blocked}}},
              {"__BRIDGE_INVOKE_KEY__", "key"}};
}

// The request belongs to the document that posted it: an answer given once another document is
// shown, and whatever the command sends on the request's channel then, is dropped.
TEST(MessageHandler, AnswersAfterTheDocumentWentAreDropped) {
  MessageFixture f;
  std::optional<CommandResponder> later;
  std::optional<WebViewRef> asking;
  // A sink of its own is needed here because the responder must outlive the handler call; the
  // fixture's sink answers at once or not at all.
  BridgeMessageHandler handler(
      f.webview, function_sink([&](const WebViewRef& webview, CommandRequest, CommandResponder responder) {
        asking = webview;
        later = std::move(responder);
      }),
      f.queue);
  handler("https://app.example.com/page", message().dump());
  ASSERT_TRUE(later && asking);
  EXPECT_EQ(asking->document(), f.views->document("main"));
  f.views->next_document("main");
  later->respond(CommandResponse::json_text("\"late\""));
  // The channel is a temporary, so it is destroyed at the end of this statement and sends its end
  // message then. With the late reply and the "1" that makes the three dropped scripts counted
  // below. The value() call also requires the send to report success although nothing is shown.
  ReplyChannel(ReplyChannel::Kind::ordered, 33, *asking, f.queue).send_json("1").value();
  EXPECT_TRUE(f.views->evaluated().empty());
  EXPECT_EQ(f.views->dropped(), 3U) << "the reply, the channel message and its end";
}

TEST(MessageHandler, BuildsTheRequest) {
  MessageFixture f;
  f.handler()("https://app.example.com/page", message().dump());
  ASSERT_EQ(f.requests.size(), 1U);
  const CommandRequest& r = f.requests[0];
  EXPECT_EQ(r.command, "greet");
  EXPECT_EQ(r.callback, 11U);
  EXPECT_EQ(r.error, 22U);
  ASSERT_TRUE(r.origin);
  EXPECT_EQ(r.origin->href(), "https://app.example.com/page");
  EXPECT_EQ(std::get<json>(r.body), json({{"name", "Ada"}}));
  // The header was sent as "X-One"; finding it as "x-one" shows that lookup ignores case.
  EXPECT_EQ(r.headers.combined("x-one"), "1");
  EXPECT_EQ(r.invoke_key, "key");

  // Options are optional; a missing payload reads as null.
  json bare = message();
  bare.erase("options");
  bare.erase("payload");
  f.handler()("https://app.example.com/", bare.dump());
  ASSERT_EQ(f.requests.size(), 2U);
  EXPECT_TRUE(f.requests[1].headers.empty());
  EXPECT_TRUE(std::get<json>(f.requests[1].body).is_null());
}

// A sender that doesn't parse as a URL still yields a request, only without an origin. The
// expectation is taken from base::Url::parse, so this test doesn't itself fix which strings are
// valid.
TEST(MessageHandler, EachMessageCarriesItsOwnSendersAddress) {
  MessageFixture f;
  const std::string senders[] = {"https://app.example.com/a",  "https://app.example.com/a",
                                 "https://other.example.net/", "not a url",
                                 "https://app.example.com/a",  ""};
  for (const std::string& sender : senders) f.handler()(sender, message().dump());
  ASSERT_EQ(f.requests.size(), std::size(senders));
  for (std::size_t i = 0; i < std::size(senders); ++i) {
    SCOPED_TRACE(senders[i]);
    const auto parsed = base::Url::parse(senders[i]);
    // Asserting that both are present or both absent keeps the dereference below from touching an
    // empty origin.
    ASSERT_EQ(f.requests[i].origin.has_value(), parsed.has_value());
    if (parsed) {
      EXPECT_EQ(f.requests[i].origin->href(), parsed->href());
    }
  }
}

// Each text must produce no request and exactly one console.error script naming the problem, even
// where its callback and error ids are readable. The id 4294967296 is one more than 32 bits can
// hold, and -1 is below the range.
TEST(MessageHandler, MalformedMessagesGoToTheConsole) {
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "parse error"},
      {"[]", "invalid type"},
      {R"({"callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `cmd`"},
      {R"({"cmd":"x","callback":-1,"error":2,"__BRIDGE_INVOKE_KEY__":"k"})", "callback"},
      {R"({"cmd":"x","callback":1,"error":4294967296,"__BRIDGE_INVOKE_KEY__":"k"})", "error"},
      {R"({"cmd":"x","callback":1,"error":2})", "missing field `__BRIDGE_INVOKE_KEY__`"},
      {R"({"cmd":"x","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","options":{"headers":{"a":1}}})", "header"},
      {R"({"cmd":"x","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":"no"}})",
       "customProtocolIpcBlocked"},
      // Nesting this deep would exhaust the stack when the payload is copied.
      {R"({"cmd":"x","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","payload":)" + std::string(200000, '[') +
           std::string(200000, ']') + "}",
       "recursion limit exceeded"},
      // The same behind strings of closing brackets and escaped quotes, which a depth check must not count.
      {R"({"cmd":"x","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","payload":)" +
           [] {
             // Each round opens one real array and adds a string holding five closing brackets or
             // braces. A check that counted those would see the depth fall at every round, while
             // the true depth climbs to 200.
             std::string nested;
             for (int i = 0; i < 200; ++i) nested += R"(["]]\"]]}",)";
             return nested + "0" + std::string(200, ']') + "}";
           }(),
       "recursion limit exceeded"},
  };
  for (const auto& [text, fragment] : cases) {
    SCOPED_TRACE(text);
    // A new fixture for each case keeps the script count at one.
    MessageFixture f;
    f.handler()("https://app.example.com/", text);
    EXPECT_TRUE(f.requests.empty());
    const auto scripts = f.views->scripts();
    ASSERT_EQ(scripts.size(), 1U);
    EXPECT_TRUE(scripts[0].starts_with("console.error(\"")) << scripts[0];
    EXPECT_TRUE(scripts[0].ends_with("\")"));
    EXPECT_NE(scripts[0].find(fragment), std::string::npos) << scripts[0];
  }
}

// With the view removed, neither path leaves a trace: the malformed text logs nothing and the
// valid message reaches no sink.
TEST(MessageHandler, GoneWebViewDoesNothing) {
  MessageFixture f;
  f.views->remove("main");
  f.handler()("https://app.example.com/", "garbage");
  f.handler()("https://app.example.com/", message().dump());
  EXPECT_TRUE(f.requests.empty());
  EXPECT_TRUE(f.views->scripts().empty());
}

// The brackets and quotes take four bytes, so 8192 gives 8188 letters. A size below 4 would wrap
// the unsigned subtraction and make the string constructor throw.
std::string big_array(std::size_t size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; }

// Pins where a reply body goes. An array of 8192 bytes is queued for fetching, while a longer
// string stays inline. When the custom protocol is blocked, or the command is the channel fetch
// itself, the body is always written into the script; queuing a fetch's own reply would only call
// for another fetch.
TEST(MessageHandler, ReplyScriptsFollowTheChannelRule) {
  struct Case {
    const char* label;
    std::string cmd;
    bool blocked;
    CommandResponse answer;
    std::string expected;  // the exact script, or "fetch" for a queued body
  };
  const std::string literal_10240 = big_array(10240);
  // One byte past the literal limit, so this text is expected inside JSON.parse. It holds no
  // single quote or backslash, so the expected script needs no escaping.
  const std::string wrapped_10241 = big_array(10241);
  const Case cases[] = {
      {"failure", "greet", false, CommandResponse::failure("boom"), callback_script(22, "\"boom\"")},
      {"json_object_channel_inline", "greet", false, CommandResponse::json_text("{\"a\":1}"),
       callback_script(11, "{\"a\":1}")},
      {"json_object_channel_queued", "greet", false, CommandResponse::json_text(big_array(8192)), "fetch"},
      {"json_string_never_channel", "greet", false, CommandResponse::json_text("\"" + std::string(9000, 's') + "\""),
       callback_script(11, "\"" + std::string(9000, 's') + "\"")},
      {"blocked_literal_10240", "greet", true, CommandResponse::json_text(literal_10240),
       callback_script(11, literal_10240)},
      {"blocked_wrapped_10241", "greet", true, CommandResponse::json_text(wrapped_10241),
       callback_script(11, "JSON.parse('" + wrapped_10241 + "')")},
      {"fetch_command_no_channel", "plugin:__BRIDGE_CHANNEL__|fetch", false,
       CommandResponse::json_text(big_array(9000)), callback_script(11, big_array(9000))},
      {"raw_channel", "greet", false, CommandResponse::raw(Bytes{1, 2}),
       callback_script(11, "new Uint8Array([1,2]).buffer")},
      {"raw_blocked", "greet", true, CommandResponse::raw(Bytes{1, 2}), callback_script(11, "[1,2]")},
      {"raw_fetch_command", "plugin:__BRIDGE_CHANNEL__|fetch", false, CommandResponse::raw(Bytes(2000, 1)),
       callback_script(11,
                       [] {
                         // Builds "[1,1,...,1]" with 2000 ones: the fetch command's raw reply is a
                         // plain number array, not a Uint8Array.
                         std::string s = "[";
                         for (int i = 0; i < 2000; ++i) s += i ? ",1" : "1";
                         return s + "]";
                       }())},
      // A value that cannot be written as JSON (bytes that are not UTF-8) goes to the error
      // callback with the writer's text, as the failure it is.
      {"invalid_utf8_failure", "greet", false, CommandResponse::failure(json(std::string("bad \xff utf8"))),
       callback_script(22, "\"[json.exception.type_error.316] invalid UTF-8 byte at index 4: 0xFF\"")},
      {"invalid_utf8_value", "greet", true, CommandResponse::json_value(json{{"path", "/tmp/\xff.pdf"}}),
       callback_script(22, "\"[json.exception.type_error.316] invalid UTF-8 byte at index 5: 0xFF\"")},
      {"invalid_utf8_text", "greet", false, CommandResponse::json_text("{\"path\":\"/tmp/\xff.pdf\"}"),
       callback_script(22, "\"[json.exception.type_error.316] invalid UTF-8 byte at index 14: 0xFF\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MessageFixture f;
    f.answer = c.answer;
    f.handler()("https://app.example.com/", message(c.cmd, c.blocked).dump());
    const auto scripts = f.views->scripts();
    ASSERT_EQ(scripts.size(), 1U);
    if (c.expected == "fetch") {
      // The queue is new for each case, so the first stored body has id 0. Only the start of a
      // failing script is printed.
      EXPECT_NE(scripts[0].find("'Bridge-Channel-Id': \"0\""), std::string::npos) << scripts[0].substr(0, 300);
      EXPECT_EQ(f.queue->size(), 1U);
    } else {
      EXPECT_EQ(scripts[0], c.expected);
      // An inline reply must leave nothing behind in the queue, where no script would ever fetch
      // it.
      EXPECT_EQ(f.queue->size(), 0U);
    }
  }
}

}  // namespace
}  // namespace quillbox::bridge
