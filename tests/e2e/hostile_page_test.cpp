// SPDX-License-Identifier: MIT
// Attacks on the host from content that is not the application, in the real web view: a foreign
// page navigating the window back to the application while it keeps posting, hostile code
// inside the application's page, a cross-origin frame, an over-cap body, large refused bodies,
// and a close guard left behind by a page that has gone.
#include <gtest/gtest.h>

#include <chrono>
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

// A memory figure of a process in KiB ("VmRSS", "VmHWM"), from its status file; 0 when unread.
long memory_kib(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

class HostilePage : public PageServerTest {
 protected:
  void SetUp() override {
    serve(QUILLBOX_E2E_DIR "/pages",
          "hostile_page_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  std::string app_url(const std::string& page) const { return "http://127.0.0.1:" + port + "/" + page; }

  // `leak_key`: the page has the invoke key (see QUILLBOX_PROBE_LEAK_KEY in webview_probe_main.cpp).
  void start(const std::string& page, bool with_updates = false, bool leak_key = false) {
    std::vector<std::string> argv{QUILLBOX_WEBVIEW_PROBE, app_url(page)};
    if (with_updates) argv.push_back(app_url("updates/latest.json"));
    std::map<std::string, std::optional<std::string>> env{{"HOME", (dir / "home").string()},
                                                          {"XDG_DATA_HOME", std::nullopt}};
    if (leak_key) env["QUILLBOX_PROBE_LEAK_KEY"] = "1";
    app.emplace(argv, env);
    window = x.wait_for_window("Quillbox", app->pid(), 60s);
    ASSERT_TRUE(window) << app->stderr_text();
  }

  void close_and_expect_exit() {
    x.request_close(*window);
    EXPECT_EQ(app->wait_for_exit(30s), 0) << app->stderr_text();
  }

  std::optional<ChildProcess> app;
  std::optional<unsigned long> window;
};

// A foreign page that posts on the message channel while the window is being navigated,
// through a redirect, to the application's address (whose server takes three seconds) is never
// taken for the application: the update server sees none of its checks.
TEST_F(HostilePage, AForeignPageNavigatingToTheApplicationIsNeverAnsweredAsIt) {
  ASSERT_NO_FATAL_FAILURE(start("attack_start.html", true));
  const auto checked = wait_json("app-check", 60s);
  ASSERT_TRUE(checked) << app->stderr_text();
  EXPECT_TRUE(checked->contains("ok")) << checked->dump();
  const auto stats = wait_json("attack-stats", 5s);
  ASSERT_TRUE(stats);
  SCOPED_TRACE(stats->dump());
  EXPECT_EQ((*stats)["bridge"], true);
  EXPECT_GT((*stats)["sent"].get<int>(), 20) << "the foreign page posted its checks";
  EXPECT_EQ((*stats)["ok"], 0);

  int attacker = 0;
  int application = 0;
  std::istringstream lines(read_file(dir / "update-requests.jsonl").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    const auto headers = nlohmann::json::parse(line);
    attacker += headers.contains("x-attacker") ? 1 : 0;
    application += headers.contains("x-app") ? 1 : 0;
  }
  EXPECT_EQ(attacker, 0) << "update checks sent on the foreign page's behalf";
  EXPECT_EQ(application, 1);
  close_and_expect_exit();
}

TEST_F(HostilePage, HostileCodeAFrameAndAnOverCapBodyGetNothingAndStopNothing) {
  ASSERT_NO_FATAL_FAILURE(start("hostile.html"));
  const auto results = wait_json("hostile", 120s);
  ASSERT_TRUE(results) << app->stderr_text();
  SCOPED_TRACE(results->dump(1));
  ASSERT_FALSE(results->contains("crashed"));
  EXPECT_EQ((*results)["before"]["ok"], "Hello, Before" + greeting_suffix);
  // Page code that replaced the built-ins after start-up still uses the bridge, and sees no key
  // and no body token.
  EXPECT_EQ((*results)["hooked"]["ok"], "Hello, Hooked" + greeting_suffix);
  EXPECT_TRUE((*results)["hookedBytes"].contains("err"));
  EXPECT_GT((*results)["seenCount"].get<int>(), 0) << "the hooks saw nothing at all; they are not in place";
  EXPECT_EQ((*results)["seen"], nlohmann::json::array());
  EXPECT_TRUE((*results)["blobStatus"].is_number()) << "a Blob body sent to the scheme is answered, not a crash";

  // The cross-origin frame has no bridge, and its requests neither crash nor stall the host.
  const auto& frame = (*results)["frame"];
  EXPECT_FALSE(frame.contains("timedOut"));
  EXPECT_EQ(frame["internals"], "undefined");
  EXPECT_EQ(frame["shell"], "undefined");
  EXPECT_EQ(frame["ipc"], "undefined");
  EXPECT_EQ(frame["handlers"], "undefined");
  for (const char* way : {"json", "blob", "innerBlob"}) {
    SCOPED_TRACE(way);
    EXPECT_NE(frame[way], 200);
  }

  EXPECT_EQ((*results)["overCap"]["err"], "request body too large");
  EXPECT_EQ((*results)["after"]["ok"], "Hello, After" + greeting_suffix);
  EXPECT_FALSE(app->wait_for_exit(10ms)) << app->stderr_text();
  close_and_expect_exit();
}

// Page code of the application that goes after the invoke key on the message channel: listeners
// on document and window for the channel's events, a port offered as the relay's, redefined
// instanceof checks, Object.prototype getters and replaced built-ins. It sees no key, and every
// call it makes still goes out by message and is answered.
TEST_F(HostilePage, PageCodeOnTheMessageChannelNeverSeesTheKey) {
  ASSERT_NO_FATAL_FAILURE(start("key_theft.html"));
  const auto results = wait_json("key-theft", 90s);
  ASSERT_TRUE(results) << app->stderr_text();
  SCOPED_TRACE(results->dump(1));
  ASSERT_FALSE(results->contains("crashed"));
  ASSERT_TRUE(results->contains("hits"));
  const auto answer = [&](const char* call) {
    return results->value(call, nlohmann::json::object()).value("ok", std::string());
  };
  EXPECT_EQ((*results)["replaced"], false) << "the page replaced the channel";
  EXPECT_EQ(answer("switched"), "Hello, Switch" + greeting_suffix) << app->stderr_text();
  EXPECT_EQ(answer("map"), "Hello, Map" + greeting_suffix);
  EXPECT_EQ(answer("json"), "Hello, Json" + greeting_suffix);
  EXPECT_FALSE(results->value("bytes", nlohmann::json::object()).contains("timedOut"))
      << "a byte payload got no answer";
  EXPECT_EQ(answer("after"), "Hello, After" + greeting_suffix);
  EXPECT_EQ((*results)["stolen"], nlohmann::json::array());
  // The hooks were in place and ran on the calls' own values.
  const auto& hits = (*results)["hits"];
  EXPECT_TRUE(hits.contains("toJSON")) << hits.dump();
  EXPECT_TRUE(hits.contains("JSON.stringify") || hits.contains("getter.toJSON")) << hits.dump();
  EXPECT_FALSE(hits.contains("bait")) << "the channel took the page's port";
  EXPECT_FALSE(app->wait_for_exit(10ms)) << app->stderr_text();
  close_and_expect_exit();
}

// Page code that has the invoke key sends Blob bodies with it: from a dedicated worker,
// through a child frame's fetch with a Blob, a FormData or a Request of the parent's realm, and
// after redefining Blob's instanceof check. The engine crashes while opening such a body in the host; the host must
// stay up, answer the attack without reading it, and answer the page's next call.
TEST_F(HostilePage, ABlobBodyWithTheStolenKeyNeverCrashesTheHost) {
  enum class Answer {
    unmarked,  // no guard vouched for the body: refused unread
    command,   // the guard turned the Blob into bytes, so the command ran
    any,       // no payload the command takes; the engine may also fail to read it in the page
  };
  struct Row {
    const char* route;
    Answer answer;
  };
  for (const Row& row :
       {Row{"worker", Answer::unmarked}, Row{"frame", Answer::command}, Row{"frameFormData", Answer::any},
        Row{"frameRequest", Answer::command}, Row{"hasInstance", Answer::command}}) {
    SCOPED_TRACE(row.route);
    ASSERT_NO_FATAL_FAILURE(start(std::string("crash_routes.html?route=") + row.route, false, true));
    const auto results = wait_json(std::string("route-") + row.route, 45s);
    if (!results) {
      ADD_FAILURE() << "no report: the host ended with " << app->wait_for_exit(10ms).value_or(-1) << "\n"
                    << app->stderr_text();
      continue;
    }
    SCOPED_TRACE(results->dump(1));
    ASSERT_FALSE(results->contains("crashed"));
    EXPECT_EQ((*results)["before"]["ok"], "Hello, Before" + greeting_suffix);
    ASSERT_EQ((*results)["stolen"], true) << "the page did not get the key; the attack never ran";
    const auto& attack = (*results)["attack"];
    ASSERT_TRUE(attack.contains("status") || (row.answer == Answer::any && attack.contains("failed")))
        << "the attack's request got no answer";
    if (row.answer == Answer::command) {
      EXPECT_EQ(attack["status"], 200);
    } else if (row.answer == Answer::unmarked) {
      EXPECT_EQ(attack["status"], 400);
      EXPECT_EQ(attack["text"], "request body rejected: send it as a string or an ArrayBuffer from the main document");
    }
    EXPECT_EQ((*results)["next"]["ok"], "Hello, Next" + greeting_suffix);
    EXPECT_FALSE(app->wait_for_exit(10ms)) << app->stderr_text();
    close_and_expect_exit();
  }
}

// Requests that the host refuses without a reply (a cross-origin frame with a wrong key) still
// end: the host holds neither them nor their 100 MB bodies, and answers the application after.
TEST_F(HostilePage, RefusedRequestsLeaveTheirBodiesBehind) {
  ASSERT_NO_FATAL_FAILURE(start("refused_bodies.html"));
  const auto ready = wait_json("refused-ready", 60s);
  ASSERT_TRUE(ready) << app->stderr_text();
  ASSERT_EQ((*ready)["before"]["ok"], "Hello, Before" + greeting_suffix);
  const long before = memory_kib(app->pid(), "VmRSS");
  ASSERT_GT(before, 0);
  std::ofstream(dir / "attack").put('\n');
  const auto results = wait_json("refused", 120s);
  ASSERT_TRUE(results) << app->stderr_text();
  SCOPED_TRACE(results->dump(1));
  const long peak = memory_kib(app->pid(), "VmHWM");
  // The engine lets go of a finished request's body a moment later, not at once.
  long after = 0;
  wait_until([&] { return (after = memory_kib(app->pid(), "VmRSS")) - before < 64 * 1024; }, 15s);
  RecordProperty("rss_before_kib", std::to_string(before));
  RecordProperty("rss_after_kib", std::to_string(after));
  RecordProperty("hwm_kib", std::to_string(peak));
  ASSERT_EQ((*results)["frame"]["outcomes"].size(), 4u);
  for (const auto& outcome : (*results)["frame"]["outcomes"]) EXPECT_NE(outcome, 200);
  EXPECT_EQ((*results)["after"]["ok"], "Hello, After" + greeting_suffix);
  // Four bodies kept would be 400 MiB.
  EXPECT_LT(after - before, 64 * 1024) << "host RSS grew from " << before << " KiB to " << after << " KiB (peak "
                                       << peak << " KiB)";
  close_and_expect_exit();
}

// A page that held the close request and then left the window holds nothing any more.
TEST_F(HostilePage, ACloseGuardDoesNotOutliveItsDocument) {
  ASSERT_NO_FATAL_FAILURE(start("close_guard.html"));
  ASSERT_TRUE(wait_json("guard-listening", 60s)) << app->stderr_text();
  ASSERT_TRUE(wait_json("landed", 60s)) << app->stderr_text();
  close_and_expect_exit();
}

// Progress events of a download come from worker threads; closing the window while they flow
// must tear the web view down on the UI thread and end the program cleanly.
TEST_F(HostilePage, ClosingTheWindowWhileADownloadReportsProgressEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(start("download_close.html", true));
  const auto downloading = wait_json("downloading", 60s);
  ASSERT_TRUE(downloading) << app->stderr_text();
  ASSERT_EQ((*downloading)["progress"], 3) << downloading->dump();
  close_and_expect_exit();
}

}  // namespace
}  // namespace quillbox::e2e
