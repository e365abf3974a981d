// SPDX-License-Identifier: MIT
#include "app/greet.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridge/command/scheme_handler.hpp"
#include "dispatch_harness.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;
using testing::failure_text;
using testing::Harness;

struct GreetCase {
  const char* label;
  std::string command;
  RequestBody payload;
  std::string expected_success;  // JSON text of the reply; empty when a failure is expected
  std::string expected_failure;
};

class Greet : public ::testing::TestWithParam<GreetCase> {};

TEST_P(Greet, RepliesThroughTheDispatcher) {
  const GreetCase& c = GetParam();
  Harness harness(ResolvedGrant{}, app::handle_command);
  const auto reply = harness.call({.command = c.command, .body = c.payload});
  ASSERT_TRUE(reply);
  if (!c.expected_success.empty()) {
    // The kind is asserted before json() is read, so a failed call stops here and prints its
    // failure text.
    ASSERT_EQ(reply->kind(), CommandResponse::Kind::json) << failure_text(reply);
    EXPECT_EQ(reply->json(), c.expected_success);
  } else {
    EXPECT_EQ(failure_text(reply), c.expected_failure);
  }
}

// The expected text comes from app::greet itself, so the row using it checks how quotes,
// backslashes and non-ASCII letters are written as JSON, not the greeting's wording.
std::string greeting_json(const std::string& name) { return json(app::greet(name)).dump(); }

// Labels become test names, so they must be unique and hold only letters, digits and underscores.
// The last two rows show that command names match exactly: "greet " keeps its blank, which gives
// two spaces before "not found".
INSTANTIATE_TEST_SUITE_P(
    Table, Greet,
    ::testing::Values(
        GreetCase{"ada", "greet", json{{"name", "Ada"}}, "\"Hello, Ada! You've been greeted from C++!\"", ""},
        GreetCase{"empty_name", "greet", json{{"name", ""}}, "\"Hello, ! You've been greeted from C++!\"", ""},
        GreetCase{"quotes_backslashes_unicode", "greet", json{{"name", "\"Zoë\" \\ 東京"}},
                  greeting_json("\"Zoë\" \\ 東京"), ""},
        GreetCase{"extra_members", "greet", json{{"name", "Ada"}, {"age", 36}},
                  "\"Hello, Ada! You've been greeted from C++!\"", ""},
        GreetCase{"empty_object", "greet", json::object(), "",
                  "invalid args `name` for command `greet`: command greet missing required key name"},
        GreetCase{"number", "greet", json{{"name", 42}}, "",
                  "invalid args `name` for command `greet`: invalid type: integer `42`, expected a borrowed string"},
        GreetCase{"bytes", "greet", Bytes{1}, "",
                  "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC "
                  "call used a bytes payload"},
        GreetCase{"capital", "Greet", json{{"name", "Ada"}}, "", "Command Greet not found"},
        GreetCase{"trailing_blank", "greet ", json{{"name", "Ada"}}, "", "Command greet  not found"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// TEST takes Greet only as a suite name and doesn't use the fixture class; the table's tests run
// under "Table/Greet".
TEST(Greet, TextForm) {
  EXPECT_EQ(app::greet("Ada"), "Hello, Ada! You've been greeted from C++!");
  EXPECT_TRUE(app::greet("x").ends_with("! You've been greeted from C++!"));
}

TEST(Greet, WholeSchemeRoundTrip) {
  Harness harness(ResolvedGrant{}, app::handle_command);
  BridgeSchemeHandler handler(WebViewRef(harness.views, "main"), harness.dispatcher);
  base::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/greet";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", std::string(testing::test_key)},
                     {"Origin", "https://app.example.com"},
                     {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  const std::string body = R"({"name":"Ada"})";
  request.body = Bytes(body.begin(), body.end());
  std::vector<base::SchemeResponse> responses;
  handler(request, [&](base::SchemeResponse r) { responses.push_back(std::move(r)); });
  // The response is read as soon as the handler returns, so it must have been delivered during the
  // call. The assertion also guards the indexing below.
  ASSERT_EQ(responses.size(), 1U);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(responses[0].headers.combined("Bridge-Response"), "ok");
  EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()),
            "\"Hello, Ada! You've been greeted from C++!\"");
}

}  // namespace
}  // namespace quillbox::bridge
