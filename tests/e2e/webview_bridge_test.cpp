// SPDX-License-Identifier: MIT
// The bridge in a real web view: a page served on loopback drives the host through
// __BRIDGE_INTERNALS__.invoke and posts what it saw back to the test's server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "file_text.hpp"
#include "page_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the probe host on a served page and follows the page's progress through JSON files that
// appear in `dir`. The order is fixed: the window must exist before it can be resized, the resize
// must happen before the results are complete, and the report from the other origin is read before
// the window is closed. The host has to survive all of it and then exit with 0.
class WebViewBridge : public PageServerTest {
 protected:
  void SetUp() override { serve(QUILLBOX_E2E_DIR "/pages", "webview_bridge_test"); }
};

TEST_F(WebViewBridge, PageReachesTheHostThroughBothTransportsAndOtherOriginsAreRefused) {
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, "http://127.0.0.1:" + port + "/bridge.html"},
                   {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
  const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(window) << app.stderr_text();

  ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "resize-me.json") || fs::exists(dir / "results.json"); }, 90s))
      << app.stderr_text();
  ASSERT_EQ(std::system(("xdotool windowsize " + std::to_string(*window) + " 1100 760").c_str()), 0);

  const auto results = wait_json("results", 90s);
  ASSERT_TRUE(results) << "the page reported nothing; stderr: " << app.stderr_text();
  SCOPED_TRACE(results->dump(1));
  ASSERT_FALSE(results->contains("crashed"));
  EXPECT_EQ((*results)["shell"], true);
  EXPECT_EQ((*results)["greet"]["ok"], "Hello, Ada! You've been greeted from C++!");
  EXPECT_TRUE((*results)["greetMissing"].contains("err"));
  EXPECT_TRUE((*results)["greetMissing"]["err"].get<std::string>().find("name") != std::string::npos);
  EXPECT_EQ((*results)["unknown"]["err"], "Command no_such_command not found");
  EXPECT_TRUE((*results)["notAllowed"].contains("err"));
  EXPECT_TRUE((*results)["notAllowed"]["err"].get<std::string>().find("not allowed") != std::string::npos);
  EXPECT_EQ((*results)["fetchMissing"]["err"], "data not found");
  EXPECT_TRUE((*results)["raw"].contains("err")) << "a byte payload has no name member";
  EXPECT_EQ((*results)["json"]["ok"], "Hello, Grüße \"quoted\"! You've been greeted from C++!");
  EXPECT_EQ((*results)["big"]["size"], 16 * 1024 * 1024 + 3);
  EXPECT_EQ((*results)["big"]["firstBad"], -1);
  EXPECT_EQ((*results)["ordered"]["indexes"], nlohmann::json::parse("[[0,0],[1,1],[2,2],[3,3],[4,4]]"));
  EXPECT_EQ((*results)["ordered"]["ended"], 5);
  EXPECT_EQ((*results)["event"], nlohmann::json::parse(R"({"n":7})"));
  ASSERT_TRUE((*results)["resize"].is_object());
  EXPECT_EQ((*results)["resize"]["width"], 1100);
  EXPECT_EQ((*results)["resize"]["height"], 760);
  EXPECT_EQ((*results)["afterBlob"]["ok"], "Hello, Still! You've been greeted from C++!");
  const auto all_own = nlohmann::json::parse(R"({"event":true,"reply":true,"channel":true})");
  EXPECT_EQ((*results)["protoScheme"], all_own);
  EXPECT_EQ((*results)["switched"]["ok"], "Hello, Switch! You've been greeted from C++!");
  EXPECT_EQ((*results)["protoMessage"], all_own);
  EXPECT_FALSE(app.wait_for_exit(10ms)) << "the host ended; stderr: " << app.stderr_text();

  std::system(("import -window root " + (fs::path(QUILLBOX_BINARY_DIR) / "webview_bridge_test.png").string()).c_str());

  const auto other = wait_json("other", 60s);
  ASSERT_TRUE(other) << app.stderr_text();
  ASSERT_TRUE(other->contains("err")) << other->dump();
  EXPECT_TRUE((*other)["err"].get<std::string>().find("not allowed") != std::string::npos) << other->dump();

  x.request_close(*window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

// Calls made while the document is parsed wait in the page for its key; one whose payload
// cannot be written as JSON fails on its own and the calls around it are answered, in order.
TEST_F(WebViewBridge, EarlyCallsAreEachAnsweredEvenWhenOneCannotBeSent) {
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, "http://127.0.0.1:" + port + "/early_calls.html"},
                   {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
  const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(window) << app.stderr_text();
  const auto early = wait_json("early", 60s);
  ASSERT_TRUE(early) << "the page's calls were not all answered; stderr: " << app.stderr_text();
  SCOPED_TRACE(early->dump(1));
  const auto& answers = (*early)["answers"];
  ASSERT_EQ(answers.size(), 13U);
  EXPECT_TRUE(answers[0]["err"].get<std::string>().starts_with("TypeError: ")) << answers[0];
  EXPECT_NE(answers[0]["err"].get<std::string>().find("BigInt"), std::string::npos) << answers[0];
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(answers[i + 1]["ok"], "Hello, Early " + std::to_string(i) + greeting_suffix) << i;
  }
  EXPECT_TRUE(answers[11]["err"].get<std::string>().starts_with("TypeError: ")) << answers[11];
  EXPECT_EQ(answers[12]["ok"], "Hello, Last" + greeting_suffix);
  // The two that cannot be sent fail while the queue is sent, before any reply is back; the
  // others are answered in the order they were made.
  nlohmann::json answered_in_turn = nlohmann::json::array();
  for (const auto& label : (*early)["arrived"]) {
    if (label != "bigint" && label != "cycle") answered_in_turn.push_back(label);
  }
  EXPECT_EQ(answered_in_turn, nlohmann::json::parse(R"(["0","1","2","3","4","5","6","7","8","9","last"])"));
  x.request_close(*window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

// Listeners registered in one loop each get their own answer (two of them the texts their own
// calls fail with), and events that the host emits in one go reach every listener in order, on
// both transports; a listener that throws stops the rest of its event only, as it always has.
TEST_F(WebViewBridge, ListenersOfOneLoopAndEventsOfOneTurn) {
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, "http://127.0.0.1:" + port + "/many_listeners.html"},
                   {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
  const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(window) << app.stderr_text();
  const auto many = wait_json("many", 90s);
  ASSERT_TRUE(many) << "the page reported nothing; stderr: " << app.stderr_text();
  ASSERT_FALSE(many->contains("crashed")) << many->dump();
  EXPECT_EQ((*many)["switched"]["ok"], "Hello, Switch" + greeting_suffix);
  const std::string cause = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  nlohmann::json expected_seen = nlohmann::json::array();
  for (int n = 0; n < 5; ++n) {
    for (int i = 0; i < 300 && !(n == 2 && i > 150); ++i) expected_seen.push_back({n, i});
  }
  for (const char* transport : {"scheme", "channel"}) {
    SCOPED_TRACE(transport);
    const auto& round = (*many)[transport];
    EXPECT_EQ(round["distinctIds"], 300);
    EXPECT_EQ(round["failures"],
              nlohmann::json::array({"invalid args `event` for command `listen`: " + cause,
                                     "invalid args `target` for command `listen`: missing field `label`"}));
    EXPECT_TRUE(round["emitted"].contains("ok")) << round["emitted"];
    EXPECT_EQ(round["seen"], expected_seen);
  }
  x.request_close(*window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
