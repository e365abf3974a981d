// SPDX-License-Identifier: MIT
#include "bridge/command/scheme_handler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/command/function_sink.hpp"
#include "dispatch_harness.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

using testing::main_webview;

// The tests build scheme requests and check three stages: parse_scheme_request on its own,
// BridgeSchemeHandler with a function_sink standing where the dispatcher would be, and
// BridgeSchemeGate with the harness dispatcher. The parse and handler tests start from
// valid_request(), which parses as it stands, and change one part at a time, so a failure points
// at that part. Handler replies land in a Captured, whose response count shows whether a request
// was answered, and how often. The gate test builds its own request heads, because there the set
// of headers is itself the case.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Callback and error ids differ, and the body is a JSON object that fits the content type, so no
// check in the parser has a reason to stop this request until a test edits it.
base::SchemeRequest valid_request() {
  base::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/greet";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", "key"},
                     {"Origin", "https://app.example.com"},
                     {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  request.body = bytes_of(R"({"name":"Ada"})");
  return request;
}

struct ParseFailure {
  const char* label;
  // The edits are applied in order. Removing a header and setting it to "" are different cases: a
  // removed Bridge-Callback is reported as missing, while an empty one is reported as not numeric.
  std::vector<std::pair<std::string, std::optional<std::string>>> headers;  // nullopt removes
  std::string expected;
};

// The fixture holds no state and only carries the table row into the test body.
class SchemeParseFailure : public ::testing::TestWithParam<ParseFailure> {};

// The whole text is compared because the handler sends it to the page as the response body, as
// MethodsAndEarlyFailures shows with "missing Origin header".
TEST_P(SchemeParseFailure, ReturnsTheExactText) {
  base::SchemeRequest request = valid_request();
  for (const auto& [name, value] : GetParam().headers) {
    if (value) {
      request.headers.set(name, *value);
    } else {
      request.headers.remove(name);
    }
  }
  const auto parsed = parse_scheme_request(request);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().text, GetParam().expected);
}

// The byte 0x80 lies outside ASCII, so the header is present but cannot be read as text. That
// gives "must be a string", which is neither the missing text nor the numeric one.
const std::string nonascii = "a\x80";

// Rows with several faults pin the order of the checks: the content type is judged before the key
// and origin, and the key before the callback. Ids must fit 32 bits, so 4294967296 fails, one
// above the largest value that ReadsEveryField accepts. A minus sign is refused even for zero, and
// a plus sign needs a digit straight after it. The lambda at the end turns each label into part of
// a test name, so labels must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SchemeParseFailure,
    ::testing::Values(
        ParseFailure{"bad_media_type", {{"Content-Type", "json"}}, "unknown content type"},
        ParseFailure{"bad_media_type_before_other_headers",
                     {{"Content-Type", "application/"}, {"Bridge-Invoke-Key", std::nullopt}, {"Origin", std::nullopt}},
                     "unknown content type"},
        ParseFailure{"html", {{"Content-Type", "text/html"}}, "content type text/html is not implemented"},
        ParseFailure{"missing_key", {{"Bridge-Invoke-Key", std::nullopt}}, "missing Bridge-Invoke-Key header"},
        ParseFailure{"key_and_callback_missing",
                     {{"Bridge-Invoke-Key", std::nullopt}, {"Bridge-Callback", std::nullopt}},
                     "missing Bridge-Invoke-Key header"},
        ParseFailure{
            "key_not_ascii", {{"Bridge-Invoke-Key", nonascii}}, "Bridge invoke key header value must be a string"},
        ParseFailure{"missing_origin", {{"Origin", std::nullopt}}, "missing Origin header"},
        ParseFailure{"origin_not_ascii", {{"Origin", "https://\x7f"}}, "Origin header value must be a string"},
        ParseFailure{"origin_relative", {{"Origin", "/relative"}}, "Origin header is not a valid URL"},
        ParseFailure{"missing_callback", {{"Bridge-Callback", std::nullopt}}, "missing Bridge-Callback header"},
        ParseFailure{
            "callback_not_ascii", {{"Bridge-Callback", nonascii}}, "Bridge callback header value must be a string"},
        ParseFailure{"callback_too_big",
                     {{"Bridge-Callback", "4294967296"}},
                     "Bridge callback header value must be a numeric string"},
        ParseFailure{"callback_minus_zero",
                     {{"Bridge-Callback", "-0"}},
                     "Bridge callback header value must be a numeric string"},
        ParseFailure{
            "callback_lone_plus", {{"Bridge-Callback", "+"}}, "Bridge callback header value must be a numeric string"},
        ParseFailure{
            "callback_empty", {{"Bridge-Callback", ""}}, "Bridge callback header value must be a numeric string"},
        ParseFailure{
            "callback_blank", {{"Bridge-Callback", " 1"}}, "Bridge callback header value must be a numeric string"},
        ParseFailure{"callback_double_plus",
                     {{"Bridge-Callback", "++1"}},
                     "Bridge callback header value must be a numeric string"},
        ParseFailure{"missing_error", {{"Bridge-Error", std::nullopt}}, "missing Bridge-Error header"},
        ParseFailure{"error_not_ascii", {{"Bridge-Error", nonascii}}, "Bridge error header value must be a string"},
        ParseFailure{
            "error_not_number", {{"Bridge-Error", "x1"}}, "Bridge error header value must be a numeric string"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The ids sit on the edges of what is accepted: one leading plus sign is allowed, so "+7" gives 7,
// and 4294967295 is the largest 32-bit value.
TEST(SchemeParse, ReadsEveryField) {
  base::SchemeRequest request = valid_request();
  request.headers.set("Bridge-Callback", "+7");
  request.headers.set("Bridge-Error", "4294967295");
  // The parser has no use for this header, yet the comparison of all headers at the end requires
  // it to be passed on.
  request.headers.set("X-Extra", "kept");
  const auto parsed = parse_scheme_request(request);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->command, "greet");
  EXPECT_EQ(parsed->callback, 7U);
  EXPECT_EQ(parsed->error, 4294967295U);
  EXPECT_EQ(parsed->invoke_key, "key");
  ASSERT_TRUE(parsed->origin);
  EXPECT_EQ(parsed->origin->hostname(), "app.example.com");
  // std::get throws if the body was kept as bytes, so this line also proves that the content type
  // led to the JSON reader.
  EXPECT_EQ(std::get<nlohmann::json>(parsed->body), nlohmann::json({{"name", "Ada"}}));
  EXPECT_EQ(parsed->headers, request.headers);
}

// Header names match without regard to case, and repeated values are joined with ", ". A repeated
// key therefore reads "key, key" even when both values are equal, and a repeated callback reads
// "1, 1", which is no longer a number.
TEST(SchemeParse, AHeaderSentTwiceCountsWithBothValues) {
  // A page repeating a header, in another case, gets the values combined, never one of its choice.
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::string> key;  // nullopt: the request fails with `error`
    std::string error;
  };
  const Case cases[] = {
      {"bridge-invoke-key", "key", "key, key", ""},
      {"BRIDGE-INVOKE-KEY", "other", "key, other", ""},
      {"bridge-callback", "1", std::nullopt, "Bridge callback header value must be a numeric string"},
      {"Bridge-Error", "2", std::nullopt, "Bridge error header value must be a numeric string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.value);
    base::SchemeRequest request = valid_request();
    // add() keeps the field that is already there, whereas set() would replace it and leave
    // nothing to combine.
    request.headers.add(c.name, c.value);
    const auto parsed = parse_scheme_request(request);
    if (!c.key) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().text, c.error);
      // A failed parse has no value, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->invoke_key, *c.key);
    EXPECT_EQ(parsed->headers, request.headers) << "the command sees every field as sent";
  }
}

TEST(SchemeParse, CommandNameComesFromThePath) {
  // %FF decodes to a byte that is not UTF-8 and comes out as U+FFFD, the bytes EF BF BD. The
  // expected text is split into two literals because the "b" of "byte" is a hex digit and would
  // otherwise be read as part of the \xBD escape.
  const std::pair<std::string, std::string> cases[] = {
      {"ipc://localhost/plugin%3Aupdater%7Ccheck", "plugin:updater|check"},
      {"http://ipc.localhost/plugin%3Aevent%7Clisten?x=1", "plugin:event|listen"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
      {"ipc://localhost/greet#frag", "greet"},
      {"ipc://localhost/bad%FFbyte",
       "bad\xEF\xBF\xBD"
       "byte"},
  };
  for (const auto& [url, command] : cases) {
    SCOPED_TRACE(url);
    base::SchemeRequest request = valid_request();
    request.url = url;
    const auto parsed = parse_scheme_request(request);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->command, command);
  }
}

// A missing content type, or one that cannot be read, leaves the body as bytes. The JSON type is
// matched without regard to case or parameters, and an empty JSON body becomes an empty object
// instead of a parse error.
TEST(SchemeParse, BodyFollowsTheContentType) {
  // Zero and 255 are included so that any treatment of the body as text would show up as a
  // difference.
  const Bytes raw = {0, 1, 2, 255};
  struct Case {
    std::optional<std::string> content_type;
    Bytes body;
    RequestBody expected;
  };
  const Case cases[] = {
      {std::nullopt, raw, raw},
      {"application/octet-stream", raw, raw},
      {"application/json\x01", raw, raw},  // not visible ASCII: read as bytes
      {"application/json", {}, nlohmann::json::object()},
      {"Application/JSON; charset=utf-8", bytes_of("[1]"), nlohmann::json::array({1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type.value_or("<none>"));
    base::SchemeRequest request = valid_request();
    if (c.content_type) {
      request.headers.set("Content-Type", *c.content_type);
    } else {
      request.headers.remove("Content-Type");
    }
    request.body = c.body;
    const auto parsed = parse_scheme_request(request);
    ASSERT_TRUE(parsed) << parsed.error().text;
    // Comparing the variants checks which alternative is held as well as its content, so bytes
    // never pass for JSON.
    EXPECT_EQ(parsed->body, c.expected);
  }
}

// The body stops right after the colon. Only "parse error" is looked for, since the rest of the
// text is the JSON library's own wording and position.
TEST(SchemeParse, BadJsonGivesTheReaderText) {
  base::SchemeRequest request = valid_request();
  request.body = bytes_of("{\"name\":");
  const auto parsed = parse_scheme_request(request);
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().text.find("parse error"), std::string::npos) << parsed.error().text;
}

// `levels` arrays, each opening with a string full of closing brackets and escaped quotes: a depth
// check that read those brackets would count them down and let the nesting through.
std::string nesting_behind_strings(int levels) {
  std::string text;
  // Each level opens one array and adds a string holding four closing brackets and a brace. The
  // trailing comma makes the next level the second element of this one.
  for (int i = 0; i < levels; ++i) text += R"(["]]\"]]}",)";
  // The innermost array still ends in a comma, and the zero fills that place to keep the text
  // valid. One level gives ["]]\"]]}",0].
  text += "0";
  text += std::string(static_cast<std::size_t>(levels), ']');
  return text;
}

// The limit lies between the two nesting depths: 100 levels are read and 200 are refused. The case
// with 200000 levels would exhaust the stack of a reader that recursed before checking the depth.
TEST(SchemeParse, DeepBodiesAreRefusedAndShallowOnesRead) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(200000, '[') + std::string(200000, ']'), "recursion limit exceeded"},
      {nesting_behind_strings(200), "recursion limit exceeded"},
      // Deep and broken: the depth is found first.
      {std::string(200, '[') + "}", "recursion limit exceeded"},
      {nesting_behind_strings(100), ""},
  };
  for (const auto& [body, expected] : cases) {
    // The longest body has 400000 characters, so the trace shows only its start.
    SCOPED_TRACE(body.substr(0, 40));
    base::SchemeRequest request = valid_request();
    request.body = bytes_of(body);
    const auto parsed = parse_scheme_request(request);
    if (expected.empty()) {
      ASSERT_TRUE(parsed) << parsed.error().text;
      // The body has no spaces, so writing the parsed value again must give the same text. This
      // also shows that the strings with brackets and escaped quotes were read intact.
      EXPECT_EQ(to_json_text(std::get<nlohmann::json>(parsed->body)), body);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().text, expected);
    }
  }
}

// The responder keeps a pointer to this object, so a Captured must stay in place for as long as a
// reply can arrive. Replies are collected in a vector so that none, one and several can be told
// apart.
struct Captured {
  std::vector<base::SchemeResponse> responses;
  base::SchemeResponder responder() {
    return [this](base::SchemeResponse r) { responses.push_back(std::move(r)); };
  }
};

// A page on another origin can read Bridge-Response only if it is listed as exposed, and that
// header is what separates a result from an error when both have status 200.
void expect_cors(const base::SchemeResponse& response) {
  EXPECT_EQ(response.headers.combined("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(response.headers.combined("Access-Control-Expose-Headers"), "Bridge-Response");
}

// These requests must all be answered by the handler itself. The sink only counts its calls, and
// the count has to be zero at the end.
TEST(SchemeHandler, MethodsAndEarlyFailures) {
  auto [views, webview] = main_webview();
  int dispatched = 0;
  BridgeSchemeHandler handler(
      webview, function_sink([&](const WebViewRef&, CommandRequest, CommandResponder) { ++dispatched; }));

  struct Case {
    std::string method;
    bool remove_webview;
    bool break_header;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"OPTIONS", false, false, 200, ""},
      {"GET", false, false, 405, "only POST and OPTIONS are allowed"},
      {"PUT", false, false, 405, "only POST and OPTIONS are allowed"},
      {"POST", false, true, 500, "missing Origin header"},
      {"POST", true, false, 500, "failed to acquire webview reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.body);
    // The view is not put back, so the row that removes it has to stay last.
    if (c.remove_webview) views->remove("main");
    base::SchemeRequest request = valid_request();
    request.method = c.method;
    if (c.break_header) request.headers.remove("Origin");
    Captured captured;
    handler(request, captured.responder());
    ASSERT_EQ(captured.responses.size(), 1U);
    const base::SchemeResponse& response = captured.responses[0];
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(text_of(response.body), c.body);
    expect_cors(response);
    // The OPTIONS reply has no body and must allow the request headers, while each refusal carries
    // its reason as plain text.
    if (c.method == "OPTIONS") {
      EXPECT_EQ(response.headers.combined("Access-Control-Allow-Headers"), "*");
    } else {
      EXPECT_EQ(response.headers.combined("Content-Type"), "text/plain");
    }
  }
  EXPECT_EQ(dispatched, 0);
}

// A single handler serves all the requests, so an origin remembered from an earlier one would show
// up in the list. The handler passes a foreign origin on to the sink as it is, and one bad origin
// does not disturb the request after it.
TEST(SchemeHandler, EachRequestCarriesItsOwnOrigin) {
  auto [views, webview] = main_webview();
  std::vector<std::string> dispatched;
  BridgeSchemeHandler handler(webview,
                              function_sink([&](const WebViewRef&, CommandRequest request, CommandResponder responder) {
                                dispatched.push_back(request.origin->href());
                                // The reply is needed because the loop expects one response for
                                // each request, and the handler sends none until the responder is
                                // used.
                                responder.respond(CommandResponse::json_text("null"));
                              }));
  const std::string origins[] = {"https://app.example.com", "https://app.example.com", "https://evil.example.net",
                                 "/relative", "https://app.example.com"};
  std::vector<std::string> expected;
  for (const std::string& origin : origins) {
    SCOPED_TRACE(origin);
    base::SchemeRequest request = valid_request();
    request.headers.set("Origin", origin);
    Captured captured;
    handler(request, captured.responder());
    ASSERT_EQ(captured.responses.size(), 1U);
    // Expected values go through the same URL parser, as href() may write an origin differently
    // from the header, for instance with a final slash. "/relative" does not parse, so four of the
    // five requests reach the sink.
    if (const auto url = base::Url::parse(origin)) {
      expected.push_back(url->href());
      EXPECT_EQ(captured.responses[0].status, 200);
    } else {
      EXPECT_EQ(text_of(captured.responses[0].body), "Origin header is not a valid URL");
    }
  }
  EXPECT_EQ(dispatched, expected);
}

// Failures also have status 200, and the outcome is told by Bridge-Response. A failure text is
// sent as a JSON string, hence the quotes in the expected body. The raw case holds a zero byte, so
// its expected string is built with an explicit length of 3.
TEST(SchemeHandler, RepliesFollowTheTable) {
  auto [views, webview] = main_webview();
  struct Case {
    CommandResponse response;
    std::string bridge_response;
    std::string content_type;
    std::string body;
  };
  const Case cases[] = {
      {CommandResponse::json_text(R"({"a":1})"), "ok", "application/json", R"({"a":1})"},
      {CommandResponse::raw(Bytes{'x', 0, 'y'}), "ok", "application/octet-stream", std::string("x\0y", 3)},
      {CommandResponse::failure("Command greet not found"), "error", "application/json", "\"Command greet not found\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BridgeSchemeHandler handler(webview,
                                function_sink([&](const WebViewRef&, CommandRequest, CommandResponder responder) {
                                  responder.respond(c.response);
                                }));
    Captured captured;
    handler(valid_request(), captured.responder());
    ASSERT_EQ(captured.responses.size(), 1U);
    const base::SchemeResponse& response = captured.responses[0];
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.combined("Bridge-Response"), c.bridge_response);
    EXPECT_EQ(response.headers.combined("Content-Type"), c.content_type);
    EXPECT_EQ(text_of(response.body), c.body);
    expect_cors(response);
  }
}

TEST(SchemeHandler, AnUnansweredRequestSendsNothingAndASecondAnswerIsDropped) {
  auto [views, webview] = main_webview();
  // The copy of the responder outlives the handler call, which lets the test answer after the
  // handler has returned.
  std::optional<CommandResponder> kept;
  BridgeSchemeHandler handler(
      webview, function_sink([&](const WebViewRef&, CommandRequest, CommandResponder responder) { kept = responder; }));
  Captured captured;
  handler(valid_request(), captured.responder());
  EXPECT_TRUE(captured.responses.empty());
  EXPECT_TRUE(kept->respond(CommandResponse::json_text("1")));
  // The return value tells the caller that its answer was not used, and the response count below
  // confirms that only the first was sent.
  EXPECT_FALSE(kept->respond(CommandResponse::json_text("2")));
  ASSERT_EQ(captured.responses.size(), 1U);
  EXPECT_EQ(text_of(captured.responses[0].body), "1");
}

// The body gate asks the dispatcher from the request's head alone: only the application's own
// origin with this process's key may have its body read.
TEST(SchemeHandler, TheGateTrustsOnlyTheAppOriginWithTheKey) {
  // No command is granted here, so the gate's verdict cannot come from the grants. It needs both
  // the app origin and the key, and either one alone is refused.
  testing::Harness harness(ResolvedGrant{});
  const BridgeSchemeGate gate(harness.dispatcher);
  const std::string key(testing::test_key);
  struct Case {
    const char* name;
    base::HttpHeaders headers;
    bool trusted;
  };
  const Case cases[] = {
      {"app origin and key", {{"Origin", std::string(testing::app_url)}, {"Bridge-Invoke-Key", key}}, true},
      {"names in another case", {{"origin", std::string(testing::app_url)}, {"bridge-invoke-key", key}}, true},
      {"first of two origins counts",
       {{"Origin", std::string(testing::app_url)}, {"Origin", "https://evil.example.net"}, {"Bridge-Invoke-Key", key}},
       true},
      {"wrong key", {{"Origin", std::string(testing::app_url)}, {"Bridge-Invoke-Key", "wrong-key-wrong-key!"}}, false},
      {"no key", {{"Origin", std::string(testing::app_url)}}, false},
      {"foreign origin", {{"Origin", "https://evil.example.net"}, {"Bridge-Invoke-Key", key}}, false},
      {"no origin", {{"Bridge-Invoke-Key", key}}, false},
      {"origin that is no URL", {{"Origin", "not a url"}, {"Bridge-Invoke-Key", key}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body stays unset, since the gate has to decide before there is one.
    base::SchemeRequest head;
    head.method = "POST";
    head.url = "ipc://localhost/greet";
    head.headers = c.headers;
    EXPECT_EQ(gate(head), c.trusted);
  }
}

}  // namespace
}  // namespace quillbox::bridge
