// SPDX-License-Identifier: MIT
// The typed page client in the real web view: a page of the application's own origin loads the
// built module with a plain <script type="module"> and drives the real host through it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

class PageClient : public PageServerTest {
 protected:
  void SetUp() override { serve(QUILLBOX_CLIENT_SITE, "client_test"); }
};

TEST_F(PageClient, DrivesCommandsEventsChannelsUpdatesOpenerAndTheCloseRequest) {
  const std::string origin = "http://127.0.0.1:" + port;
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, origin + "/client.html", origin + "/updates/latest.json"},
                   {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
  const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(window) << app.stderr_text();

  const auto results = wait_json("results", 90s);
  ASSERT_TRUE(results) << "the page reported nothing; stderr: " << app.stderr_text();
  SCOPED_TRACE(results->dump(1));
  ASSERT_FALSE(results->contains("crashed"));
  EXPECT_EQ((*results)["shell"], true);
  EXPECT_EQ((*results)["greet"], "Hello, Ada! You've been greeted from C++!");
  EXPECT_EQ((*results)["unknown"]["error"], "Command no_such_command not found");
  EXPECT_EQ((*results)["unknown"]["kind"], "not-found");
  EXPECT_EQ((*results)["badArgs"]["error"],
            "invalid args `name` for command `greet`: command greet missing required key name");
  EXPECT_EQ((*results)["badArgs"]["kind"], "invalid-args");

  // Both emits reach the listener of label main, the one for another web view does not, nor
  // anything after unlisten.
  EXPECT_EQ((*results)["pings"], nlohmann::json::parse(R"([{"n":1},{"n":2}])"));
  EXPECT_EQ((*results)["onceCount"], 1);

  nlohmann::json counted = nlohmann::json::array();
  for (int i = 0; i < 40; ++i) counted.push_back(i);
  EXPECT_EQ((*results)["channel"]["messages"], counted);
  EXPECT_EQ((*results)["channel"]["endedAfter"], 40);

  EXPECT_EQ((*results)["window"]["label"], "main");
  EXPECT_EQ((*results)["window"]["title"], "Quillbox");
  EXPECT_GT((*results)["window"]["width"].get<int>(), 0);
  EXPECT_EQ((*results)["appName"], "Quillbox");
  EXPECT_EQ((*results)["joined"], "a/b");

  EXPECT_EQ((*results)["noUpdate"]["resolved"], nullptr);
  EXPECT_EQ((*results)["offered"]["version"], "9.9.9");
  EXPECT_EQ((*results)["offered"]["available"], true);
  EXPECT_EQ((*results)["offered"]["rid"], "number");

  EXPECT_EQ((*results)["openFile"]["error"], "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ((*results)["openFile"]["kind"], "failed");
  EXPECT_EQ((*results)["openPath"]["error"], "Command plugin:opener|open_path not allowed by ACL");
  EXPECT_EQ((*results)["openPath"]["kind"], "not-allowed");
  EXPECT_EQ((*results)["openerHasNoOpenPath"], true);

  // The page holds the first close request, then lets go; the second one closes the window.
  ASSERT_TRUE(wait_json("close-armed", 30s)) << app.stderr_text();
  x.request_close(*window);
  ASSERT_TRUE(wait_json("close-held", 30s)) << app.stderr_text();
  ASSERT_TRUE(wait_json("close-released", 30s)) << app.stderr_text();
  EXPECT_FALSE(app.wait_for_exit(10ms)) << "the held close request closed the window; stderr: " << app.stderr_text();
  x.request_close(*window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
