// SPDX-License-Identifier: MIT
// Hostile page input at the caps: a message over the message channel's cap is refused before it
// is parsed, a JSON body or message of the costliest shape is refused once its value would pass
// the parse budget, and byte payloads on the message channel are read as bytes. Around each the
// host's peak memory is measured, and the host answers the next call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command/function_sink.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/command/scheme_handler.hpp"
#include "bridge/page_json.hpp"
#include "fake_webview.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLBOX_MEASURES_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLBOX_MEASURES_MEMORY 0
#endif
#endif
#if !defined(QUILLBOX_MEASURES_MEMORY) && defined(__linux__)
#define QUILLBOX_MEASURES_MEMORY 1
#elif !defined(QUILLBOX_MEASURES_MEMORY)
#define QUILLBOX_MEASURES_MEMORY 0
#endif

#if QUILLBOX_MEASURES_MEMORY
#include <malloc.h>
#endif

namespace quillbox::bridge {
namespace {

using nlohmann::json;
constexpr std::size_t mib = std::size_t{1} << 20;

// The growth of the process's peak resident memory from construction on (Linux: the peak is
// reset through clear_refs). The sanitizer's allocator keeps freed memory and is not measured.
class PeakGrowth {
 public:
  PeakGrowth() {
#if QUILLBOX_MEASURES_MEMORY
    // What earlier cases freed goes back to the system first, so that reusing it does not hide
    // this case's growth.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = field("VmRSS:");
#endif
  }
  std::optional<std::size_t> bytes() const {
#if QUILLBOX_MEASURES_MEMORY
    const std::size_t peak = field("VmHWM:");
    return (peak > m_start ? peak - m_start : 0) * 1024;
#else
    return std::nullopt;
#endif
  }

 private:
#if QUILLBOX_MEASURES_MEMORY
  static std::size_t field(const char* name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name, 0) == 0) return std::strtoull(line.c_str() + std::string(name).size(), nullptr, 10);
    }
    return 0;
  }
  std::size_t m_start = 0;
#endif
};

// A JSON text of exactly `size` bytes whose elements cost the host the most: empty objects.
std::string costliest_array(std::size_t size) {
  std::string text;
  text.reserve(size);
  text += '[';
  while (text.size() + 3 < size) text += "{},";
  text += "{}";
  while (text.size() + 1 < size) text += ' ';
  text += ']';
  return text;
}

std::string message_with_payload(std::string_view payload) {
  std::string text =
      R"({"cmd":"greet","callback":11,"error":22,"options":{"customProtocolIpcBlocked":true},"payload":)";
  text += payload;
  text += R"(,"__BRIDGE_INVOKE_KEY__":"key"})";
  return text;
}

struct MessageHost {
  std::shared_ptr<testing::FakeWebViews> views;
  WebViewRef webview;
  std::vector<CommandRequest> requests;

  MessageHost() { std::tie(views, webview) = testing::main_webview(); }

  void post(std::string_view text) {
    BridgeMessageHandler handler(
        webview, function_sink([this](const WebViewRef&, CommandRequest request, CommandResponder responder) {
          requests.push_back(std::move(request));
          responder.respond(CommandResponse::json_text("\"hi\""));
        }),
        std::make_shared<ChannelDataQueue>());
    handler("https://app.example.com/", text);
  }
  // The host still answers an ordinary call.
  void expect_answers() {
    const std::size_t before = requests.size();
    post(message_with_payload(R"({"name":"Ada"})"));
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(views->scripts().back(), "window.__BRIDGE_INTERNALS__.runCallback(11, \"hi\")");
  }
};

TEST(PageInputBounds, MessagesOverTheCapAreRefusedBeforeParsing) {
  MessageHost host;
  const std::string text = message_with_payload(costliest_array(max_message_bytes));
  ASSERT_GT(text.size(), max_message_bytes);
  const PeakGrowth growth;
  host.post(text);
  if (const auto bytes = growth.bytes()) {
    std::printf("message of %zu bytes: peak growth %zu bytes\n", text.size(), *bytes);
    EXPECT_LT(*bytes, 8 * mib) << "bytes of peak growth";
  }
  EXPECT_TRUE(host.requests.empty());
  EXPECT_EQ(host.views->scripts().back(), "console.error(\"message too large\")");
  host.expect_answers();
}

// At the scheme's body cap and just under the message cap: the costliest shape stops once
// its value would pass the budget, which bounds what any legal text can cost.
TEST(PageInputBounds, CostlyJsonStopsAtTheParseBudget) {
  const std::string body = "{\"a\":" + costliest_array(max_message_bytes - 200) + "}";
  {
    SCOPED_TRACE("scheme body");
    base::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/greet";
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Invoke-Key", "key"},
                       {"Origin", "https://app.example.com"},
                       {"Bridge-Callback", "1"},
                       {"Bridge-Error", "2"}};
    base::SchemeRequest small = request;
    small.body = Bytes{'{', '}'};
    request.body = Bytes(body.begin(), body.end());
    const PeakGrowth growth;
    const auto parsed = parse_scheme_request(std::move(request));
    if (const auto bytes = growth.bytes()) {
      std::printf("scheme body of %zu bytes: peak growth %zu bytes\n", body.size(), *bytes);
      EXPECT_LT(*bytes, max_page_json_value_bytes + 32 * mib) << "bytes of peak growth";
    }
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text, page_json_too_large_text);
    EXPECT_TRUE(parse_scheme_request(std::move(small)));
  }
  {
    SCOPED_TRACE("message");
    MessageHost host;
    const std::string text = message_with_payload(body);
    ASSERT_LE(text.size(), max_message_bytes);
    const PeakGrowth growth;
    host.post(text);
    if (const auto bytes = growth.bytes()) {
      std::printf("message of %zu bytes: peak growth %zu bytes\n", text.size(), *bytes);
      EXPECT_LT(*bytes, max_page_json_value_bytes + 32 * mib) << "bytes of peak growth";
    }
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(host.views->scripts().back(), "console.error(\"JSON value too large\")");
    host.expect_answers();
  }
}

TEST(PageInputBounds, ParseBudgetCountsWhatTheValueHolds) {
  // Under the budget the same texts parse to the same value as the library's own reader.
  const std::string texts[] = {costliest_array(3000), R"({"a":[1,2,{"b":"a string longer than fifteen"}],"c":null})",
                               "[]", "\"s\"", "[[],[[]],{}]"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto parsed = parse_page_json(text);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->value, json::parse(text));
    EXPECT_FALSE(parsed->bytes);
  }
  // 1,000 empty objects: the outer array (32), the blocks of its growth to 1,024 elements of 16
  // bytes (1 + 2 + ... + 1024 elements, 16 bytes more each block) and the objects' maps (64 each).
  const std::size_t counted = 16 + 32 + (2047 * 16 + 11 * 16) + 1000 * 64;
  EXPECT_TRUE(parse_page_json(costliest_array(3000), {.max_value_bytes = counted}));
  const auto over = parse_page_json(costliest_array(3000), {.max_value_bytes = counted - 1});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, page_json_too_large_text);
}

TEST(PageInputBounds, BytePayloadsOnTheMessageChannelAreReadAsBytes) {
  struct Case {
    const char* label;
    std::string payload;
    std::optional<Bytes> bytes;  // nullopt: the payload stays JSON
  };
  const Case cases[] = {
      {"bytes", "[0,1,255,7]", Bytes{0, 1, 255, 7}},
      {"empty", "[]", Bytes{}},
      {"not a byte at the end", "[0,1,256]", std::nullopt},
      {"negative", "[1,-1]", std::nullopt},
      {"fraction", "[1,2.5]", std::nullopt},
      {"string", "[1,\"2\"]", std::nullopt},
      {"nested", "[1,[2]]", std::nullopt},
      {"object", R"({"data":[1,2]})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MessageHost host;
    host.post(message_with_payload(c.payload));
    ASSERT_EQ(host.requests.size(), 1U);
    const RequestBody& body = host.requests[0].body;
    if (c.bytes) {
      ASSERT_TRUE(std::holds_alternative<Bytes>(body));
      EXPECT_EQ(std::get<Bytes>(body), *c.bytes);
    } else {
      ASSERT_TRUE(std::holds_alternative<json>(body));
      EXPECT_EQ(std::get<json>(body), json::parse(c.payload));
    }
  }
  // A later member of the same name replaces the earlier one, as JSON readers do.
  MessageHost twice;
  twice.post(R"({"cmd":"x","callback":1,"error":2,"payload":[1,2],"payload":{"a":1},"__BRIDGE_INVOKE_KEY__":"k"})");
  ASSERT_EQ(twice.requests.size(), 1U);
  EXPECT_EQ(std::get<json>(twice.requests[0].body), json({{"a", 1}}));
  twice.post(R"({"cmd":"x","callback":1,"error":2,"payload":{"a":1},"payload":[3],"__BRIDGE_INVOKE_KEY__":"k"})");
  ASSERT_EQ(twice.requests.size(), 2U);
  EXPECT_EQ(std::get<Bytes>(twice.requests[1].body), Bytes{3});
}

// A 4 MiB typed array, as the page's script writes it on this channel, costs the host little
// more than the bytes themselves beside the text.
TEST(PageInputBounds, LargeBytePayloadCostsAboutItsBytes) {
  Bytes payload(4 * mib);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>((i * 7 + (i >> 12)) % 256);
  std::string array = "[";
  for (std::size_t i = 0; i < payload.size(); ++i) {
    if (i != 0) array += ',';
    array += std::to_string(payload[i]);
  }
  array += ']';
  MessageHost host;
  const std::string text = message_with_payload(array);
  const PeakGrowth growth;
  host.post(text);
  if (const auto bytes = growth.bytes()) {
    std::printf("byte payload of %zu bytes in %zu of text: peak growth %zu bytes\n", payload.size(), text.size(),
                *bytes);
    EXPECT_LT(*bytes, 4 * payload.size()) << "bytes of peak growth";
  }
  ASSERT_EQ(host.requests.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<Bytes>(host.requests[0].body));
  EXPECT_EQ(std::get<Bytes>(host.requests[0].body), payload);
}

}  // namespace
}  // namespace quillbox::bridge
