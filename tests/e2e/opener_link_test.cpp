// SPDX-License-Identifier: MIT
// Links and open_url in a real web view, with real pointer clicks on an X server of the test's
// own, against a desktop whose default handler for web and mail addresses is a script that
// records its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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
using Call = std::vector<std::string>;

constexpr const char* recorder_id = "quillbox-e2e-recorder.desktop";

std::string shown(const std::vector<Call>& calls) {
  std::string out;
  for (const auto& call : calls) {
    out += "(";
    for (const auto& arg : call) out += "[" + arg + "]";
    out += ") ";
  }
  return out;
}

class OpenerLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // The pointer, the keyboard's modifiers and the window stack are not shared with tests
    // running beside this one.
    display.emplace(1600, 1000, PrivateXServer::WindowManager::none);
    if (!display->ok()) GTEST_SKIP() << "no private X server: " << display->error();
    x.emplace(display->display());
    ASSERT_TRUE(x->ok());
    dir = fs::path(QUILLBOX_BINARY_DIR) / "opener_link_test";
    fs::remove_all(dir);
    for (const char* sub : {"home", "config", "config-dirs", "data/applications", "calls"}) {
      fs::create_directories(dir / sub);
    }
    write_recorder();
    server.emplace(QUILLBOX_E2E_DIR "/pages", dir);
    ASSERT_TRUE(server->wait_ready()) << server->stderr_text();
    port = server->port();
  }

  // The user's default program for web and mail addresses: writes its arguments, each ended
  // by a NUL byte, to one new file per run.
  void write_recorder() {
    const fs::path calls = dir / "calls";
    const fs::path script = dir / "record.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "tmp=\"" << calls.string() << "/.$$\"\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$tmp\"\n"
                          << "mv \"$tmp\" \"" << calls.string() << "/$$\"\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(dir / "data" / "applications" / recorder_id)
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string() << " %u\n"
        << "MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;\nNoDisplay=true\n";
    std::ofstream(dir / "config" / "mimeapps.list") << "[Default Applications]\n"
                                                    << "x-scheme-handler/https=" << recorder_id << "\n"
                                                    << "x-scheme-handler/http=" << recorder_id << "\n"
                                                    << "x-scheme-handler/mailto=" << recorder_id << "\n";
  }

  // A clean desktop: only the test's own configuration decides the default programs.
  std::map<std::string, std::optional<std::string>> probe_environment() const {
    return {{"DISPLAY", display->display()},
            {"HOME", (dir / "home").string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CONFIG_DIRS", (dir / "config-dirs").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_CURRENT_DESKTOP", std::nullopt},
            {"GTK_USE_PORTAL", std::nullopt},
            {"GIO_USE_PORTALS", std::nullopt},
            {"GIO_USE_VFS", "local"}};
  }

  std::vector<Call> recorded() const {
    std::vector<Call> out;
    for (const auto& file : fs::directory_iterator(dir / "calls")) {
      if (file.path().filename().string().starts_with(".")) continue;
      const std::string text = read_file(file.path()).value_or("");
      Call args;
      std::size_t start = 0;
      for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(text.substr(start, end - start));
      }
      out.push_back(std::move(args));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<Call> wait_recorded(std::size_t count) const {
    wait_until([&] { return recorded().size() >= count; }, 20s);
    return recorded();
  }

  std::optional<nlohmann::json> wait_json(const std::string& name, std::chrono::milliseconds timeout) {
    return server->wait_json(name, timeout);
  }

  void xdotool(const std::string& actions) {
    const std::string command = "DISPLAY=" + display->display() + " xdotool " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // A real primary-button click at the middle of the page's link `id`, through the X server.
  void click(const std::string& id, bool ctrl = false) {
    const auto& at = ready["links"][id];
    const double scale = ready["scale"].get<double>();
    const int px = origin.x + static_cast<int>(std::lround(at["x"].get<double>() * scale));
    const int py = origin.y + static_cast<int>(std::lround(at["y"].get<double>() * scale));
    xdotool("windowraise " + std::to_string(window));
    const std::string move = "mousemove --sync " + std::to_string(px) + " " + std::to_string(py);
    xdotool(ctrl ? "keydown ctrl " + move + " click 1 keyup ctrl" : move + " click 1");
  }

  // The page's own report of a click on `id`, which its listener sends after the link script's.
  nlohmann::json clicked(const std::string& id, const ChildProcess& app) {
    const auto report = wait_json("click-" + id, 20s);
    EXPECT_TRUE(report) << "the page saw no click on " << id << "; stderr: " << app.stderr_text();
    return report ? *report : nlohmann::json::object();
  }

  std::optional<PrivateXServer> display;
  std::optional<X11Display> x;
  fs::path dir;
  std::optional<PageServer> server;
  std::string port;
  nlohmann::json ready;
  unsigned long window = 0;
  XGeometry origin;
};

TEST_F(OpenerLinks, BlankTargetAndModifiedClicksOpenTheDefaultProgramAndNothingElseDoes) {
  const std::string base = "http://127.0.0.1:" + port;
  ChildProcess app({QUILLBOX_WEBVIEW_PROBE, base + "/links.html"}, probe_environment());
  const auto found = x->wait_for_window("Quillbox", app.pid(), 60s);
  ASSERT_TRUE(found) << app.stderr_text();
  window = *found;
  const auto ready_report = wait_json("ready", 90s);
  ASSERT_TRUE(ready_report) << "the page reported nothing; stderr: " << app.stderr_text();
  ready = *ready_report;
  SCOPED_TRACE(ready.dump(1));
  ASSERT_FALSE(ready.contains("crashed"));
  // Popups that the web view opens for the links it keeps appear at the screen's top-left
  // corner; the links, in one row at the top of the page, are moved to the bottom right, out
  // of their way.
  const int left = x->screen_width() - 1100;
  const int top = x->screen_height() - 120;
  xdotool("windowmove " + std::to_string(window) + " " + std::to_string(left) + " " + std::to_string(top));
  ASSERT_TRUE(wait_until(
      [&] {
        const auto now = x->geometry(window);
        return now && now->x == left && now->y == top;
      },
      10s));
  origin = *x->geometry(window);
  const std::string page_document = ready["document"];

  // Direct calls from the page: shell-looking characters reach the program as one argument,
  // and a scheme outside the opener's scope is refused before anything starts.
  EXPECT_EQ(ready["direct"]["shellChars"], nlohmann::json::parse(R"({"ok":null})"));
  EXPECT_EQ(ready["direct"]["fileScheme"],
            nlohmann::json::parse(R"({"err":"Not allowed to open url file:///etc/passwd"})"));
  EXPECT_EQ(wait_recorded(1), (std::vector<Call>{{"https://a.example/&calc.exe"}}));

  std::vector<Call> expected = {{"https://a.example/&calc.exe"}};
  const auto expect_opened = [&](const std::string& id, const std::string& url, bool ctrl) {
    SCOPED_TRACE(id);
    click(id, ctrl);
    const auto report = clicked(id, app);
    EXPECT_EQ(report.value("prevented", false), true) << "the link script left the click to the web view";
    EXPECT_EQ(report.value("ctrl", !ctrl), ctrl);
    EXPECT_EQ(report.value("document", ""), page_document) << "an earlier click navigated the page";
    expected.push_back({url});
    std::sort(expected.begin(), expected.end());
    const auto calls = wait_recorded(expected.size());
    EXPECT_EQ(calls, expected) << shown(calls);
  };
  const auto expect_left_alone = [&](const std::string& id) {
    SCOPED_TRACE(id);
    click(id);
    const auto report = clicked(id, app);
    EXPECT_EQ(report.value("prevented", true), false) << "the link script took the click";
    EXPECT_EQ(report.value("document", ""), page_document) << "an earlier click navigated the page";
  };

  expect_opened("blank", "https://a.example/x", false);
  expect_opened("ctrl", "https://a.example/ctrl", true);
  expect_left_alone("script");
  expect_left_alone("file");
  // Opened after the two refused ones, so a stray call from them would have arrived by now.
  expect_opened("mail", "mailto:someone@a.example?subject=hi", false);

  // An ordinary link without a modifier is the web view's own: the page goes there.
  expect_left_alone("plain");
  const auto landed = wait_json("landed", 30s);
  ASSERT_TRUE(landed) << "the plain link was not followed; stderr: " << app.stderr_text();
  EXPECT_EQ((*landed)["href"], base + "/landed.html");

  // A program run started by any of the links left alone would have been recorded by now.
  std::this_thread::sleep_for(500ms);
  const auto calls = recorded();
  EXPECT_EQ(calls, expected) << shown(calls);

  EXPECT_FALSE(app.wait_for_exit(10ms)) << "the host ended; stderr: " << app.stderr_text();
  x->request_close(window);
  EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
