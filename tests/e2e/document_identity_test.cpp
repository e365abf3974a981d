// SPDX-License-Identifier: MIT
// What the host sends belongs to the document that asked: the application starts something
// (a late reply, late channel messages, listens held up on the task pool, a file drop), then a
// page of another origin, from a second loopback server, replaces it. The foreign page watches
// with hooks of its own and must receive nothing of the application's; the window still closes,
// and a file dropped on the foreign page stays unreadable for the application. Each case runs
// on an X server of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "file_text.hpp"
#include "page_server.hpp"
#include "png_writer.hpp"
#include "private_x_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string encode_component(const std::string& text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0xF];
    }
  }
  return out;
}

class DocumentIdentity : public ::testing::Test {
 protected:
  // Starts the X server, both page servers and the probe on the application's `page`, whose
  // query names the foreign page; waits for the main window and the foreign page's first report.
  void start(const std::string& page, const std::string& query = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // A case run before on this fixture goes first, its display last.
    app.reset();
    source.reset();
    foreign.reset();
    pages.reset();
    x.reset();
    server.reset();
    dir = fs::path(QUILLBOX_BINARY_DIR) / "document_identity_test" / name / page.substr(0, page.find('.'));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "foreign");

    server.emplace(1280, 900, PrivateXServer::WindowManager::none);
    if (!server->ok()) GTEST_SKIP() << "no private X server: " << server->error();
    x.emplace(server->display());
    ASSERT_TRUE(x->ok());

    pages.emplace(QUILLBOX_E2E_DIR "/pages", dir);
    ASSERT_TRUE(pages->wait_ready()) << pages->stderr_text();
    foreign.emplace(QUILLBOX_E2E_DIR "/pages", dir / "foreign");
    ASSERT_TRUE(foreign->wait_ready()) << foreign->stderr_text();
    ASSERT_NE(pages->port(), foreign->port());

    const std::string foreign_url = "http://127.0.0.1:" + foreign->port() + "/doc_foreign.html";
    const std::string url =
        "http://127.0.0.1:" + pages->port() + "/" + page + "?foreign=" + encode_component(foreign_url) + query;
    app.emplace(
        std::vector<std::string>{QUILLBOX_WEBVIEW_PROBE, url},
        std::map<std::string, std::optional<std::string>>{
            {"DISPLAY", server->display()}, {"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}});
    window = x->wait_for_window("Quillbox", app->pid(), 60s);
    ASSERT_TRUE(window) << app->stderr_text();
    ASSERT_TRUE(pages->wait_json("started", 60s)) << "the application did not start its part; " << app->stderr_text();
    ASSERT_TRUE(foreign_report([](const nlohmann::json&) { return true; }, 60s))
        << "the foreign page never showed; " << app->stderr_text();
  }

  // The foreign page's latest report, once one satisfies `until` within `timeout`.
  std::optional<nlohmann::json> foreign_report(const std::function<bool(const nlohmann::json&)>& until,
                                               std::chrono::milliseconds timeout) {
    std::optional<nlohmann::json> last;
    wait_until(
        [&] {
          const auto text = read_file(dir / "foreign" / "foreign.json");
          if (!text) return false;
          auto parsed = nlohmann::json::parse(*text, nullptr, false);
          if (parsed.is_discarded()) return false;
          last = std::move(parsed);
          return until(*last);
        },
        timeout);
    if (last && !until(*last)) return std::nullopt;
    return last;
  }

  std::optional<nlohmann::json> report_after(int elapsed_ms) {
    return foreign_report([elapsed_ms](const nlohmann::json& r) { return r.value("elapsed", 0) >= elapsed_ms; }, 30s);
  }

  static void expect_nothing_received(const nlohmann::json& report) {
    SCOPED_TRACE(report.dump());
    EXPECT_EQ(report["hooked"], true) << "the foreign page's hook is not in place";
    EXPECT_EQ(report["lookups"], nlohmann::json::array()) << "callbacks of the application ran in the foreign page";
    EXPECT_TRUE(report["listeners"].is_null()) << "a listen of the application landed in the foreign page";
  }

  void xdotool(const std::string& actions) {
    ASSERT_EQ(std::system(("DISPLAY=" + server->display() + " xdotool " + actions).c_str()), 0) << actions;
  }

  void close_and_expect_exit() {
    x->request_close(*window);
    EXPECT_EQ(app->wait_for_exit(30s), 0) << "the window did not close; " << app->stderr_text();
  }

  fs::path dir;
  std::optional<PrivateXServer> server;
  std::optional<X11Display> x;
  std::optional<PageServer> pages;
  std::optional<PageServer> foreign;
  std::optional<ChildProcess> app;
  std::optional<ChildProcess> source;
  std::optional<unsigned long> window;
};

// Answers and channel messages produced after the window went to the foreign page (the reply
// through the message channel, the channel messages after a scheme request) reach nobody.
TEST_F(DocumentIdentity, LateRepliesAndChannelMessagesNeverReachTheForeignPage) {
  for (const char* page : {"doc_reply.html", "doc_channel.html"}) {
    SCOPED_TRACE(page);
    ASSERT_NO_FATAL_FAILURE(start(page));
    if (IsSkipped()) return;
    // The answer comes 1.5 s after the request; the foreign page has been up for a while then.
    const auto report = report_after(4000);
    ASSERT_TRUE(report) << app->stderr_text();
    expect_nothing_received(*report);
    close_and_expect_exit();
  }
}

// Listens still waiting on the task pool when the window went to the foreign page register for
// nobody: the foreign page hears neither the resize nor the close request, and the window closes.
TEST_F(DocumentIdentity, ListensHeldUpOnThePoolDoNotRegisterForTheForeignPage) {
  ASSERT_NO_FATAL_FAILURE(start("doc_listen.html"));
  if (IsSkipped()) return;
  // The pool is busy for 3 s from the application's start; the listens run after that.
  const auto settled = report_after(4000);
  ASSERT_TRUE(settled) << app->stderr_text();
  const int before_resize = (*settled)["elapsed"].get<int>();
  xdotool("windowsize --sync " + std::to_string(*window) + " 1100 760");
  const auto report = report_after(before_resize + 1500);
  ASSERT_TRUE(report) << app->stderr_text();
  expect_nothing_received(*report);
  close_and_expect_exit();
}

// A file dropped while the foreign page is shown is neither announced nor admitted: the
// application, back in the window, cannot read it.
TEST_F(DocumentIdentity, AFileDroppedOnTheForeignPageStaysUnreadableForTheApplication) {
  const fs::path file = fs::path(QUILLBOX_BINARY_DIR) / "document_identity_test" / "dropped image.png";
  fs::create_directories(file.parent_path());
  const auto png = quillbox::app::services::testing::encode_png(std::vector<std::uint8_t>(3 * 2 * 4, 0x80), 3, 2);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  ASSERT_NO_FATAL_FAILURE(start("doc_drop.html", "&path=" + encode_component(file.string())));
  if (IsSkipped()) return;

  source.emplace(std::vector<std::string>{QUILLBOX_DRAG_SOURCE, file.string()},
                 std::map<std::string, std::optional<std::string>>{{"DISPLAY", server->display()}});
  ASSERT_TRUE(x->wait_for_window("drag source", source->pid(), 30s)) << source->stderr_text();
  const auto target = x->geometry(*window);
  ASSERT_TRUE(target);
  std::string actions = "mousemove --sync 100 100 mousedown 1";
  const int to_x = target->x + 640;
  const int to_y = target->y + 410;
  for (int step = 1; step <= 30; ++step) {
    actions += " mousemove --sync " + std::to_string(100 + (to_x - 100) * step / 30) + " " +
               std::to_string(100 + (to_y - 100) * step / 30) + " sleep 0.03";
  }
  actions += " sleep 0.2 mouseup 1";
  ASSERT_NO_FATAL_FAILURE(xdotool(actions));
  ASSERT_TRUE(wait_until([&] { return source->stdout_text().find("drag-end") != std::string::npos; }, 10s))
      << "the drag never ended; " << source->stderr_text();

  std::ofstream(dir / "foreign" / "back").put('\n');
  const auto read = pages->wait_json("read", 60s);
  ASSERT_TRUE(read) << "the application did not come back; " << app->stderr_text();
  SCOPED_TRACE(read->dump());
  EXPECT_EQ((*read)["err"],
            "failed to read image file " + file.string() + ": outside the dropped files and the download folder");
  close_and_expect_exit();
}

}  // namespace
}  // namespace quillbox::e2e
