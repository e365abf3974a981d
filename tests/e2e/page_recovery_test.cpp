// SPDX-License-Identifier: MIT
// What real life does to the page, performed for real: the web content process killed or hung,
// the server down, silent or failing, navigations that never commit, going back to a page, and
// closing the window after each. Every case runs on an X server of its own, so that the
// screenshots show this program's window alone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "file_text.hpp"
#include "page_server.hpp"
#include "private_x_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Loading notice after 300 ms, a load given up after 4 s, retries every second, at most two
// reloads a minute: the program's own waits, shortened.
constexpr const char* quick_recovery = "300,4000,1,2,60";
constexpr const char* unresponsive_title = "The page is not responding";

// The engine's web content processes that `parent` started.
std::vector<pid_t> web_processes_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_file(entry.path() / "stat");
    if (!stat) continue;
    // "pid (comm) state ppid ...": comm may hold spaces, so read after its closing parenthesis.
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = stat->substr(open + 1, close - open - 1);
    std::istringstream rest(stat->substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != "Z" && comm.starts_with("WebKitWebProces")) found.push_back(std::stoi(name));
  }
  return found;
}

// A loopback port with nothing listening on it.
std::string free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return std::to_string(ntohs(address.sin_port));
}

class PageRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    dir = fs::path(QUILLBOX_BINARY_DIR) / "page_recovery_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    server.emplace(1280, 800, PrivateXServer::WindowManager::none);
    if (!server->ok()) GTEST_SKIP() << "no private X server: " << server->error();
    x.emplace(server->display());
    ASSERT_TRUE(x->ok());
    pages.emplace(QUILLBOX_E2E_DIR "/pages", dir);
    ASSERT_TRUE(pages->wait_ready()) << pages->stderr_text();
    base = "http://127.0.0.1:" + pages->port();
  }

  // Starts the program on `url` and waits for its window.
  void start(const std::string& url, const std::string& recovery = quick_recovery) {
    app.emplace(
        std::vector<std::string>{QUILLBOX_WEBVIEW_PROBE, url},
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", server->display()},
                                                          {"HOME", (dir / "home").string()},
                                                          {"XDG_DATA_HOME", std::nullopt},
                                                          {"QUILLBOX_PROBE_RECOVERY", recovery},
                                                          {"QUILLBOX_PROBE_STATUS_REPORT", base + "/status-document"}});
    window = x->wait_for_window("Quillbox", app->pid(), 60s);
    ASSERT_TRUE(window) << app->stderr_text();
  }

  std::optional<nlohmann::json> wait_json(const std::string& name, std::chrono::milliseconds timeout) {
    return pages->wait_json(name, timeout);
  }

  // Waits for a fresh report: the old one is removed first.
  void forget(const std::string& name) { fs::remove(dir / (name + ".json")); }

  void set_flag(const std::string& name) { std::ofstream(dir / name).put('\n'); }

  // The page greeted the host on a load of its own and reported the answer.
  void expect_greeted(std::chrono::milliseconds timeout = 60s) {
    const auto greeted = wait_json("greeted", timeout);
    ASSERT_TRUE(greeted) << "the page did not come back; stderr: " << app->stderr_text();
    EXPECT_EQ((*greeted)["greet"]["ok"], "Hello, Again" + greeting_suffix) << greeted->dump();
  }

  void kill_web_processes() {
    const auto processes = web_processes_of(app->pid());
    ASSERT_FALSE(processes.empty()) << "no web content process of the program";
    for (pid_t pid : processes) kill(pid, SIGKILL);
  }

  // The host's status screen as the probe's script saw it at its start: what of the bridge is
  // there. Waits for a fresh one (an old report is removed first by forget).
  nlohmann::json wait_status_document() {
    const auto seen = wait_json("status-document", 60s);
    EXPECT_TRUE(seen) << "no status screen; stderr: " << app->stderr_text();
    if (!seen) return nlohmann::json::object();
    // The host's own screen: no bridge and no key in it.
    EXPECT_EQ((*seen)["protocol"], "about:");
    EXPECT_EQ((*seen)["internals"], "undefined");
    EXPECT_EQ((*seen)["shell"], "undefined");
    EXPECT_EQ((*seen)["takeKey"], "undefined");
    return *seen;
  }

  // What the user sees: the window, saved under the test's artifacts as `name`.png.
  fs::path screenshot(const std::string& name) {
    const fs::path artifacts = QUILLBOX_E2E_ARTIFACTS_DIR;
    fs::create_directories(artifacts);
    const fs::path shot = artifacts / (name + ".png");
    fs::remove(shot);
    // Drawn a moment after its load ends.
    std::this_thread::sleep_for(700ms);
    std::system(("DISPLAY=" + server->display() + " import -window root " + shot.string() + " 2>/dev/null").c_str());
    EXPECT_EQ(read_file(shot).value_or("").substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
    return shot;
  }

  void pointer(const std::string& actions) {
    ASSERT_EQ(std::system(("DISPLAY=" + server->display() + " xdotool " + actions).c_str()), 0) << actions;
  }

  void close_and_expect_exit() {
    x->request_close(*window);
    EXPECT_EQ(app->wait_for_exit(30s), 0) << app->stderr_text();
  }

  fs::path dir;
  std::string base;
  std::optional<PrivateXServer> server;
  std::optional<X11Display> x;
  std::optional<PageServer> pages;
  std::optional<ChildProcess> app;
  std::optional<unsigned long> window;
};

// ---- the window always closes ----

struct CloseCase {
  const char* name;
  const char* mode;
};

class WindowCloses : public PageRecovery, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowCloses, OnTheFirstRequestWhenNoLiveDocumentHoldsIt) {
  const std::string mode = GetParam().mode;
  ASSERT_NO_FATAL_FAILURE(start(base + "/recovery.html?mode=" + mode));
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  if (mode == "guard") {
    // The page held the close request; then its process dies. The page comes back without a
    // listener: the dead document's one must not hold the window.
    set_flag("no-guard");
    forget("greeted");
    ASSERT_NO_FATAL_FAILURE(kill_web_processes());
    ASSERT_NO_FATAL_FAILURE(expect_greeted());
  } else if (mode == "selfclose") {
    // The page held the close request, then closed itself: the window stays, empty.
    ASSERT_TRUE(wait_json("closing", 30s));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(app->wait_for_exit(10ms));
  }
  // One request; a handler that does not prevent lets the window go on it.
  close_and_expect_exit();
  EXPECT_FALSE(fs::exists(dir / "destroy-refused.json")) << read_file(dir / "destroy-refused.json").value_or("");
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowCloses,
                         ::testing::Values(CloseCase{"ListenerOfAKilledProcess", "guard"},
                                           CloseCase{"ListenerOfAPageThatClosedItself", "selfclose"},
                                           CloseCase{"HandlerThatDoesNotPrevent", "allow"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PageRecovery, AHandlerThatPreventsKeepsTheWindowOpen) {
  ASSERT_NO_FATAL_FAILURE(start(base + "/recovery.html?mode=prevent"));
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  x->request_close(*window);
  ASSERT_TRUE(wait_json("close-heard", 30s)) << app->stderr_text();
  EXPECT_FALSE(app->wait_for_exit(1s)) << app->stderr_text();
  EXPECT_EQ(x->find_windows("Quillbox", app->pid()).size(), 1U);
}

// ---- recovery from the engine's failures ----

TEST_F(PageRecovery, AKilledPageComesBackAndOneThatKeepsDyingShowsTheCrashedScreen) {
  ASSERT_NO_FATAL_FAILURE(start(base + "/recovery.html"));
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  // Two reloads a minute are allowed.
  for (int kill = 1; kill <= 2; ++kill) {
    SCOPED_TRACE(kill);
    forget("greeted");
    ASSERT_NO_FATAL_FAILURE(kill_web_processes());
    ASSERT_NO_FATAL_FAILURE(expect_greeted());
  }
  forget("greeted");
  ASSERT_NO_FATAL_FAILURE(kill_web_processes());
  wait_status_document();
  screenshot("status-crashed");
  EXPECT_FALSE(fs::exists(dir / "greeted.json")) << "the page was reloaded a third time";

  // Retry, pressed by the user, brings the page back (the button lies under the middle of the
  // window, below the words).
  const auto at = x->geometry(*window);
  ASSERT_TRUE(at);
  pointer("mousemove --sync " + std::to_string(at->x + at->width / 2) + " " +
          std::to_string(at->y + at->height / 2 + 105) + " click 1");
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  close_and_expect_exit();
}

TEST_F(PageRecovery, AHungPageIsReportedAndReloadBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(start(base + "/recovery.html?mode=hang"));
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  forget("greeted");
  set_flag("hang");
  ASSERT_TRUE(wait_json("hanging", 30s));
  // The engine notices a hung page when it waits for an answer from it: the user clicks, types
  // and resizes the window.
  std::this_thread::sleep_for(300ms);
  const auto main_at = x->geometry(*window);
  ASSERT_TRUE(main_at);
  pointer("mousemove --sync " + std::to_string(main_at->x + 300) + " " + std::to_string(main_at->y + 300) +
          " mousedown 1 sleep 0.2 mouseup 1 sleep 0.5 key a sleep 0.5 key Tab");
  pointer("windowsize " + std::to_string(*window) + " 900 600");
  const auto question = x->wait_for_window(unresponsive_title, app->pid(), 60s);
  ASSERT_TRUE(question) << "no question about the hung page; stderr: " << app->stderr_text();
  screenshot("unresponsive-question");
  EXPECT_EQ(x->find_windows(unresponsive_title, app->pid()).size(), 1U);

  // Reload is the right-hand button of the question's row.
  fs::remove(dir / "hang");
  const auto at = x->geometry(*question);
  ASSERT_TRUE(at);
  pointer("mousemove --sync " + std::to_string(at->x + at->width * 3 / 4) + " " +
          std::to_string(at->y + at->height - 22) + " click 1");
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  EXPECT_TRUE(wait_until([&] { return x->find_windows(unresponsive_title, app->pid()).empty(); }, 30s));
  close_and_expect_exit();
}

// ---- failure screens that recover by themselves ----

TEST_F(PageRecovery, ServerDownThenUpLoadsTheApplicationByItself) {
  const std::string port = free_port();
  ASSERT_NO_FATAL_FAILURE(start("http://127.0.0.1:" + port + "/recovery.html"));
  wait_status_document();
  screenshot("status-unreachable");

  fs::create_directories(dir / "up");
  PageServer up(QUILLBOX_E2E_DIR "/pages", dir / "up", port);
  ASSERT_TRUE(up.wait_ready()) << up.stderr_text();
  const auto greeted = up.wait_json("greeted", 60s);
  ASSERT_TRUE(greeted) << "the application did not load by itself; stderr: " << app->stderr_text();
  EXPECT_EQ((*greeted)["greet"]["ok"], "Hello, Again" + greeting_suffix);
  close_and_expect_exit();
}

struct ServerCase {
  const char* name;
  const char* path;  // under which the server misbehaves
  const char* mend;  // the flag that makes the server answer
};

class FailingServer : public PageRecovery, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(FailingServer, ShowsTheStatusScreenThenTheApplicationOnceTheServerAnswers) {
  const ServerCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(base + c.path + "recovery.html"));
  if (std::string(c.name) == "NeverAnswers") {
    // Before the load is given up, a quiet sign of life.
    std::this_thread::sleep_for(1500ms);
    screenshot("loading-notice");
  }
  wait_status_document();
  screenshot(std::string("status-") + c.name);
  EXPECT_FALSE(fs::exists(dir / "greeted.json"));
  set_flag(c.mend);
  ASSERT_NO_FATAL_FAILURE(expect_greeted());
  close_and_expect_exit();
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingServer,
                         ::testing::Values(ServerCase{"NeverAnswers", "/hang/", "answer"},
                                           ServerCase{"AnswersWith503", "/unavailable/", "available"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the message channel outlives navigations that never commit ----

TEST_F(PageRecovery, MessageChannelAnswersAfterANoContentNavigationAndADownload) {
  ASSERT_NO_FATAL_FAILURE(start(base + "/channel_stays.html"));
  const auto results = wait_json("channel", 90s);
  ASSERT_TRUE(results) << app->stderr_text();
  SCOPED_TRACE(results->dump(1));
  EXPECT_EQ((*results)["before"]["ok"], "Hello, Before" + greeting_suffix);
  EXPECT_EQ((*results)["afterNoContent"]["ok"], "Hello, NoContent" + greeting_suffix);
  EXPECT_EQ((*results)["afterDownload"]["ok"], "Hello, Download" + greeting_suffix);
  EXPECT_EQ((*results)["href"], base + "/channel_stays.html");
  EXPECT_TRUE(fs::exists(dir / "home" / "Downloads" / "probe.bin"));
  close_and_expect_exit();
}

// ---- going back to a page ----

TEST_F(PageRecovery, APageShownAgainByGoingBackHasItsListenersAndItsCloseGuard) {
  ASSERT_NO_FATAL_FAILURE(start(base + "/cache_home.html"));
  const auto home = wait_json("home-2", 90s);
  ASSERT_TRUE(home) << app->stderr_text();
  SCOPED_TRACE(home->dump());
  ASSERT_TRUE(wait_json("away", 5s));
  EXPECT_EQ((*home)["visit"], 2);
  EXPECT_EQ((*home)["heard"], nlohmann::json::parse(R"({"n":5})"));
  x->request_close(*window);
  ASSERT_TRUE(wait_json("close-heard", 30s)) << app->stderr_text();
  EXPECT_FALSE(app->wait_for_exit(1s)) << "the page's close guard did not hold";
}

}  // namespace
}  // namespace quillbox::e2e
