// SPDX-License-Identifier: MIT
// The typed page client in the real web view: a page of the application's own origin loads the
// built module with a plain <script type="module"> and drives the real host through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
  EXPECT_EQ((*results)["installHere"]["kind"], "failed");
  EXPECT_EQ((*results)["installHere"]["hint"],
            "this platform installs updates through its package manager: update the program with it");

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

// Debian's chromium, or the browser that QUILLBOX_CHROMIUM names.
std::optional<std::string> find_chromium() {
  if (const char* named = std::getenv("QUILLBOX_CHROMIUM"); named && *named) return std::string(named);
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "chromium";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return std::nullopt;
}

// The same built module and the demo application opened in an ordinary headless browser.
class ClientInABrowser : public PageServerTest {
 protected:
  void SetUp() override { serve(QUILLBOX_CLIENT_SITE, "client_browser_test"); }
};

TEST_F(ClientInABrowser, LoadsWithoutThrowingRejectsEveryCallAndTheDemoSaysWhatItNeeds) {
  const auto chromium = find_chromium();
  ASSERT_TRUE(chromium) << "no chromium on PATH (scripts/install-deps.sh installs Debian's)";
  std::vector<std::string> argv = {
      *chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--disable-features=OptimizationHints,MediaRouter,Translate", "--no-proxy-server",
      // Every name but loopback fails to resolve, so nothing can leave the machine.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
      "--user-data-dir=" + (dir / "chromium-profile").string(),
      // It ends by itself once the page has settled (Debian's launcher is a script that a kill
      // would not pass on), leaving a picture of what the user saw.
      "--virtual-time-budget=60000", "--window-size=1100,900", "--screenshot=" + (dir / "browser.png").string()};
  // Chromium refuses to start as root with its sandbox; users never run it so.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("http://127.0.0.1:" + port + "/client_browser.html");
  ChildProcess browser(argv, {{"HOME", (dir / "home").string()}});

  const auto reported = wait_json("results", 60s);
  ASSERT_TRUE(reported) << "the page reported nothing; browser: " << browser.stderr_text();
  SCOPED_TRACE(reported->dump(1));
  // A mutable copy: a member the page could not fill in reads as null instead of aborting.
  auto results = std::optional<nlohmann::json>(*reported);
  ASSERT_FALSE(results->contains("crashed"));
  ASSERT_EQ((*results)["loaded"], true);
  EXPECT_EQ((*results)["uncaught"], nlohmann::json::array());
  EXPECT_EQ((*results)["isDesktopShell"], false);
  EXPECT_EQ((*results)["currentWindow"]["value"], "main");
  EXPECT_EQ((*results)["currentWebview"]["value"], "main");
  EXPECT_EQ((*results)["channel"]["value"], -1);
  EXPECT_EQ((*results)["fileSrc"]["value"], "string");

  ASSERT_TRUE((*results)["calls"].is_object());
  EXPECT_GE((*results)["calls"].size(), 20u);
  for (auto& [name, outcome] : (*results)["calls"].items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome["shellError"], true);
    EXPECT_EQ(outcome["kind"], "transport");
    EXPECT_EQ(outcome["message"], "not running inside the desktop shell");
  }
  EXPECT_EQ((*results)["calls"]["updaterCheck"]["hint"],
            "updates are installed by the desktop program: open this page there");

  auto& demo = (*results)["demo"];
  EXPECT_EQ(demo["browserClass"], true);
  EXPECT_EQ(demo["noticeShown"], true);
  EXPECT_NE(demo["notice"].dump().find("needs the Quillbox desktop program"), std::string::npos);
  EXPECT_EQ(demo["enabled"], nlohmann::json::array()) << "controls that cannot work stay enabled";
  EXPECT_EQ(demo["shell"], "not available: this is an ordinary browser");
  EXPECT_NE(demo["log"].dump().find("desktop shell: transport, not running inside the desktop shell"),
            std::string::npos);
  EXPECT_EQ(browser.wait_for_exit(60s), 0) << browser.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
