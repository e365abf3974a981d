// SPDX-License-Identifier: MIT
// What the page does to windows, driven with a real pointer: popups opened by the page, the
// drag region, and files dropped on the web view. Each case runs on an X server of its own
// (the pointer and the window stack are not shared with tests running beside it); the drag
// region needs a window manager, since only a window manager maximizes windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "png_writer.hpp"
#include "file_text.hpp"
#include "page_server.hpp"
#include "private_x_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs a shell command and returns its standard output.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

class PageWindow : public ::testing::Test {
 protected:
  // Starts the X server, the page server and the probe program on `page`, and waits for the
  // main window and the page's "ready" report.
  void start(PrivateXServer::WindowManager manager, const std::string& page) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(QUILLBOX_BINARY_DIR) / "page_window_test" / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir / "home");

    server.emplace(1600, 1000, manager);
    if (!server->ok()) GTEST_SKIP() << "no private X server: " << server->error();
    x.emplace(server->display());
    ASSERT_TRUE(x->ok());

    pages.emplace(QUILLBOX_E2E_DIR "/pages", dir);
    ASSERT_TRUE(pages->wait_ready()) << pages->stderr_text();
    const std::string port = pages->port();

    app.emplace(std::vector<std::string>{QUILLBOX_WEBVIEW_PROBE, "http://127.0.0.1:" + port + "/" + page},
                // A page can tell whether its bridge ever sent an invoke key (popup_child.html).
                std::map<std::string, std::optional<std::string>>{{"DISPLAY", server->display()},
                                                                  {"HOME", (dir / "home").string()},
                                                                  {"XDG_DATA_HOME", std::nullopt},
                                                                  {"QUILLBOX_PROBE_LEAK_KEY", "1"}});
    window = x->wait_for_window("Quillbox", app->pid(), 60s);
    ASSERT_TRUE(window) << app->stderr_text();
    const auto ready = wait_json("ready", 60s);
    ASSERT_TRUE(ready) << "the page did not load; stderr: " << app->stderr_text();
    ASSERT_EQ((*ready)["shell"], true) << ready->dump();
  }

  std::optional<nlohmann::json> wait_json(const std::string& name, std::chrono::milliseconds timeout) {
    return pages->wait_json(name, timeout);
  }

  // xdotool on this test's display.
  void pointer(const std::string& actions) {
    ASSERT_EQ(std::system(("DISPLAY=" + server->display() + " xdotool " + actions).c_str()), 0) << actions;
  }

  // A point of the main window's client area, in screen coordinates.
  std::string at(int x_offset, int y_offset) {
    const auto geometry = x->geometry(*window);
    EXPECT_TRUE(geometry);
    if (!geometry) return "0 0";
    return std::to_string(geometry->x + x_offset) + " " + std::to_string(geometry->y + y_offset);
  }

  // Drags `file` from a file-manager-like source window and releases it at (640, 410) of the
  // web view, moving in small steps as a hand would.
  void drag_file_onto_web_view(const fs::path& file) {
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
    pointer(actions);
  }

  void close_main_window() {
    x->request_close(*window);
    EXPECT_EQ(app->wait_for_exit(30s), 0) << app->stderr_text();
  }

  fs::path dir;
  std::optional<PrivateXServer> server;
  std::optional<X11Display> x;
  std::optional<PageServer> pages;
  std::optional<ChildProcess> app;
  std::optional<ChildProcess> source;
  std::optional<unsigned long> window;
};

TEST_F(PageWindow, WindowOpenShowsAPopupWindowThatTheHostDoesNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::none, "popup.html"));
  if (IsSkipped()) return;
  pointer("mousemove --sync " + at(640, 410) + " click 1");
  const auto opened = wait_json("opened", 30s);
  ASSERT_TRUE(opened) << app->stderr_text();
  EXPECT_EQ((*opened)["opened"], true);

  const auto popup_window = x->wait_for_window("popup child", app->pid(), 30s);
  ASSERT_TRUE(popup_window) << "no popup window appeared; stderr: " << app->stderr_text();
  const auto popup = wait_json("popup", 30s);
  ASSERT_TRUE(popup) << app->stderr_text();
  SCOPED_TRACE(popup->dump(1));
  EXPECT_EQ((*popup)["hasOpener"], true);
  // The popup has no bridge, and the host answers none of its ways in: the bridge scheme (also
  // with the body kind that the host must never open), and neither the bridge's invoke nor the
  // message channel that the bridge falls back to exists there.
  EXPECT_EQ((*popup)["scheme"]["status"], 403);
  EXPECT_EQ((*popup)["blob"]["status"], 403);
  EXPECT_EQ((*popup)["invoke"]["err"], "no bridge");
  EXPECT_EQ((*popup)["channel"]["err"], "no bridge");
  EXPECT_EQ((*popup)["sawKey"], false) << "something in the popup holds the invoke key";

  // The opener's own bridge keeps working over both transports.
  const auto opener = wait_json("opener", 30s);
  ASSERT_TRUE(opener) << app->stderr_text();
  EXPECT_EQ((*opener)["greet"]["ok"], "Hello, Opener" + greeting_suffix);
  EXPECT_EQ((*opener)["channel"]["ok"], "Hello, Channel" + greeting_suffix);

  // The popup's page closes its own window; the main window and the program stay.
  std::ofstream(dir / "close-popup").put('\n');
  EXPECT_TRUE(wait_until([&] { return x->find_windows("popup child", app->pid()).empty(); }, 30s));
  EXPECT_FALSE(app->wait_for_exit(10ms)) << app->stderr_text();
  EXPECT_EQ(x->find_windows("Quillbox", app->pid()).size(), 1U);
  close_main_window();
}

// Where the popups' page comes from: the application's own origin, or a foreign one (a page
// server of its own).
struct PopupOrigin {
  const char* name;
  bool foreign;
};

void PrintTo(const PopupOrigin& origin, std::ostream* out) { *out << origin.name; }

class PopupTraces : public PageWindow, public ::testing::WithParamInterface<PopupOrigin> {};

// A popup opened by the application's window.open, and one opened from that popup by a
// blank-target link, find nothing of the host: no name the bridge defines, no network function
// that is not the engine's own. The link opens its popup as in a browser (no script of the host
// takes it), and the application keeps its bridge beside them.
TEST_P(PopupTraces, PopupsFindNothingOfTheHostAndOpenTheirBlankTargetLinksAsPopups) {
  std::optional<PageServer> foreign;
  if (GetParam().foreign) {
    const fs::path foreign_dir = fs::path(QUILLBOX_BINARY_DIR) / "page_window_test" / "foreign" / GetParam().name;
    fs::remove_all(foreign_dir);
    fs::create_directories(foreign_dir);
    foreign.emplace(QUILLBOX_E2E_DIR "/pages", foreign_dir);
    ASSERT_TRUE(foreign->wait_ready()) << foreign->stderr_text();
  }
  // The application's own popup is named by its path: its port is known only once start() has
  // the server up.
  const std::string child =
      foreign ? "http://127.0.0.1:" + foreign->port() + "/popup_traces_child.html" : "/popup_traces_child.html";
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::none, "popup_traces.html?to=" + child));
  if (IsSkipped()) return;
  const PageServer& child_pages = foreign ? *foreign : *pages;
  const std::vector<std::string> bridge_names = {"__BRIDGE_INTERNALS__", "isDesktopShell", "ipc"};

  // The application's page finds the bridge, and the traces show it: the names it defines and
  // the guarded network functions.
  const auto ready = wait_json("ready", 1s);
  ASSERT_TRUE(ready);
  EXPECT_EQ((*ready)["traces"]["names"], nlohmann::json(bridge_names)) << ready->dump();
  for (const auto& name : bridge_names) {
    const auto& extra = (*ready)["traces"]["extra"];
    EXPECT_NE(std::find(extra.begin(), extra.end(), name), extra.end()) << name;
  }
  EXPECT_EQ((*ready)["traces"]["replaced"], nlohmann::json({"fetch", "open", "send"})) << ready->dump();
  EXPECT_EQ((*ready)["traces"]["loads"], nlohmann::json::array()) << ready->dump();

  const auto expect_bare = [&](const std::string& via) {
    SCOPED_TRACE(via);
    const auto seen = child_pages.wait_json("child-" + via, 30s);
    ASSERT_TRUE(seen) << "the popup reported nothing; stderr: " << app->stderr_text();
    EXPECT_EQ((*seen)["traces"], nlohmann::json::parse(R"({"extra":[],"names":[],"replaced":[],"loads":[]})"))
        << seen->dump();
    EXPECT_EQ((*seen)["opener"], via == "open");
  };

  pointer("mousemove --sync " + at(640, 410) + " click 1");
  const auto opened = wait_json("opened", 30s);
  ASSERT_TRUE(opened) << app->stderr_text();
  EXPECT_EQ((*opened)["opened"], true);
  const auto first = x->wait_for_window("traces child open", app->pid(), 30s);
  ASSERT_TRUE(first) << "no popup window appeared; stderr: " << app->stderr_text();
  ASSERT_NO_FATAL_FAILURE(expect_bare("open"));

  // The whole popup is a blank-target link.
  const auto first_at = x->geometry(*first);
  ASSERT_TRUE(first_at);
  pointer("mousemove --sync " + std::to_string(first_at->x + first_at->width / 2) + " " +
          std::to_string(first_at->y + first_at->height / 2) + " sleep 0.3 click 1");
  const auto second = x->wait_for_window("traces child link", app->pid(), 30s);
  ASSERT_TRUE(second) << "the popup's blank-target link opened no window; stderr: " << app->stderr_text();
  ASSERT_NO_FATAL_FAILURE(expect_bare("link"));

  const fs::path artifacts = QUILLBOX_E2E_ARTIFACTS_DIR;
  fs::create_directories(artifacts);
  std::system(("DISPLAY=" + server->display() + " import -window root " +
               (artifacts / ("popups-" + std::string(GetParam().name) + ".png")).string() + " 2>/dev/null")
                  .c_str());

  std::ofstream(dir / "report-again").put('\n');
  const auto after = wait_json("after", 30s);
  ASSERT_TRUE(after) << app->stderr_text();
  EXPECT_EQ((*after)["traces"]["names"], nlohmann::json(bridge_names)) << after->dump();
  EXPECT_EQ((*after)["traces"]["replaced"], nlohmann::json({"fetch", "open", "send"})) << after->dump();
  EXPECT_EQ((*after)["greet"]["ok"], "Hello, After" + greeting_suffix) << after->dump();
  EXPECT_EQ(x->find_windows("Quillbox", app->pid()).size(), 1U);
  close_main_window();
}

INSTANTIATE_TEST_SUITE_P(Origins, PopupTraces,
                         ::testing::Values(PopupOrigin{"application", false}, PopupOrigin{"foreign", true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(PageWindow, DoublePressOnTheDragRegionTogglesMaximizedButNotOnAButtonInsideIt) {
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::openbox, "drag_region.html"));
  if (IsSkipped()) return;
  const auto restored = x->geometry(*window);
  ASSERT_TRUE(restored);
  ASSERT_FALSE(x->is_maximized(*window));

  // The screenshot artifact: the page rendered in the window (the region's colour, the button,
  // the text), not a flat or empty image.
  const fs::path artifacts = QUILLBOX_E2E_ARTIFACTS_DIR;
  fs::create_directories(artifacts);
  const fs::path shot = artifacts / "main-window.png";
  const std::string import = "DISPLAY=" + server->display() + " import -window " + std::to_string(*window) + " " +
                             shot.string() + " 2>/dev/null";
  std::string described;
  EXPECT_TRUE(wait_until(
      [&] {
        fs::remove(shot);
        if (std::system(import.c_str()) != 0) return false;
        described = run("identify -format '%m %w %h %k' " + shot.string() + " 2>/dev/null");
        std::istringstream fields(described);
        std::string format;
        int width = 0, height = 0, colours = 0;
        fields >> format >> width >> height >> colours;
        return format == "PNG" && width == restored->width && height == restored->height && colours >= 8;
      },
      30s))
      << "screenshot: " << described;
  EXPECT_EQ(read_file(shot).value_or("").substr(0, 8), "\x89PNG\r\n\x1a\n");

  // A single press with a move on the region: the move is refused, so nothing happens.
  pointer("mousemove --sync " + at(100, 150) + " mousedown 1 mousemove_relative --sync 150 100 mouseup 1");
  // A double press on the button inside the region is the button's own.
  pointer("mousemove --sync " + at(700, 120) + " sleep 0.6 click --repeat 2 --delay 120 1");
  ASSERT_TRUE(wait_json("button-1", 30s)) << app->stderr_text();
  EXPECT_FALSE(x->is_maximized(*window));
  const auto after_presses = x->geometry(*window);
  ASSERT_TRUE(after_presses);
  EXPECT_EQ(after_presses->x, restored->x);
  EXPECT_EQ(after_presses->y, restored->y);

  // A double press on the region maximizes, a second one restores. Each toggles, so a stray
  // toggle from the presses above would show as the wrong state here.
  // Each double press goes to another spot after a pause, so that the engine does not count
  // it as the third and fourth click of the one before.
  pointer("mousemove --sync " + at(100, 150) + " sleep 0.6 click --repeat 2 --delay 120 1");
  ASSERT_TRUE(wait_until([&] { return x->is_maximized(*window); }, 30s)) << app->stderr_text();
  ASSERT_TRUE(wait_until([&] { return x->geometry(*window)->width > restored->width; }, 30s));

  pointer("mousemove --sync " + at(320, 190) + " sleep 0.6 click --repeat 2 --delay 120 1");
  ASSERT_TRUE(wait_until([&] { return !x->is_maximized(*window); }, 30s)) << app->stderr_text();
  ASSERT_TRUE(wait_until(
      [&] {
        const auto now = x->geometry(*window);
        return now->width == restored->width && now->height == restored->height;
      },
      30s));
  close_main_window();
}

TEST_F(PageWindow, DroppedFileReachesThePageAsDragEventsWithoutNavigating) {
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::none, "drop.html"));
  if (IsSkipped()) return;
  const fs::path file = dir / "dropped file.txt";
  std::ofstream(file) << "dropped\n";
  ASSERT_NO_FATAL_FAILURE(drag_file_onto_web_view(file));

  const auto dropped = wait_json("dropped", 30s);
  ASSERT_TRUE(dropped) << "no drop reached the page; stderr: " << app->stderr_text() << source->stderr_text();
  SCOPED_TRACE(dropped->dump(1));
  // Enter with the path, moves (folded into one entry by the page), the drop with the path at
  // the release point in web-view pixels; no leave before or after the drop.
  const auto& events = (*dropped)["events"];
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[0]["kind"], "drag-enter");
  EXPECT_EQ(events[0]["payload"]["paths"], nlohmann::json::array({file.string()}));
  EXPECT_EQ(events[1]["kind"], "drag-over");
  EXPECT_EQ(events[2]["kind"], "drag-drop");
  EXPECT_EQ(events[2]["payload"]["paths"], nlohmann::json::array({file.string()}));
  EXPECT_EQ(events[2]["payload"]["position"], nlohmann::json::parse(R"({"x":640,"y":410})"));
  // The page kept its own address and never saw the browser's drop.
  EXPECT_EQ((*dropped)["domDrops"], 0);
  EXPECT_TRUE((*dropped)["location"].get<std::string>().ends_with("/drop.html"));
  close_main_window();
}

TEST_F(PageWindow, DroppedImageCanBeReadOnceDroppedAndNotBefore) {
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::none, "drop_image.html"));
  if (IsSkipped()) return;
  const fs::path file = dir / "dropped image.png";
  const auto png = quillbox::app::services::testing::encode_png(std::vector<std::uint8_t>(3 * 2 * 4, 0x80), 3, 2);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  ASSERT_NO_FATAL_FAILURE(drag_file_onto_web_view(file));

  const auto dropped = wait_json("dropped", 30s);
  ASSERT_TRUE(dropped) << "no drop reached the page; stderr: " << app->stderr_text() << source->stderr_text();
  SCOPED_TRACE(dropped->dump(1));
  // Passing over the window grants nothing; the drop admits the file before the page hears of it.
  EXPECT_EQ((*dropped)["onEnter"]["err"],
            "failed to read image file " + file.string() + ": outside the dropped files and the download folder");
  EXPECT_EQ((*dropped)["onDrop"]["ok"], nlohmann::json::parse(R"({"width":3,"height":2})"));
  close_main_window();
}

TEST_F(PageWindow, ContextMenuWithoutAPositionOpensAtThePointerAndItsItemActs) {
  ASSERT_NO_FATAL_FAILURE(start(PrivateXServer::WindowManager::none, "context_menu.html"));
  if (IsSkipped()) return;
  const auto raise_flag = [&](const std::string& name) { std::ofstream(dir / name).put('\n'); };

  // While another program holds the pointer the menu cannot take it: nothing opens, and the
  // page is told so instead of hearing that it did.
  ASSERT_TRUE(x->grab_pointer());
  raise_flag("popup-1");
  const auto refused = wait_json("popped-1", 30s);
  ASSERT_TRUE(refused) << app->stderr_text();
  EXPECT_EQ(refused->value("err", std::string()), "failed to show the menu") << refused->dump();
  EXPECT_TRUE(x->popup_menus().empty());
  x->ungrab_pointer();

  // No position: the menu opens at the pointer, outside any input event of the page.
  const auto window_at = x->geometry(*window);
  ASSERT_TRUE(window_at);
  pointer("mousemove --sync " + at(300, 200));
  raise_flag("popup-2");
  const auto popped = wait_json("popped-2", 30s);
  ASSERT_TRUE(popped) << app->stderr_text();
  EXPECT_TRUE(popped->contains("ok") && popped->at("ok").is_null()) << popped->dump();
  std::vector<XGeometry> menus;
  ASSERT_TRUE(wait_until([&] { return !(menus = x->popup_menus()).empty(); }, 30s))
      << "no menu window was mapped; stderr: " << app->stderr_text();
  ASSERT_EQ(menus.size(), 1U);
  const XGeometry menu = menus.front();
  EXPECT_NEAR(menu.x, window_at->x + 300, 8);
  EXPECT_NEAR(menu.y, window_at->y + 200, 8);
  EXPECT_GT(menu.width, 20);
  EXPECT_GT(menu.height, 20);
  const fs::path artifacts = QUILLBOX_E2E_ARTIFACTS_DIR;
  fs::create_directories(artifacts);
  std::system(("DISPLAY=" + server->display() + " import -window root " + (artifacts / "context-menu.png").string() +
               " 2>/dev/null")
                  .c_str());

  // The first of its two items, chosen with the pointer, reaches the page as the menu event.
  pointer("mousemove --sync " + std::to_string(menu.x + menu.width / 2) + " " +
          std::to_string(menu.y + menu.height / 4) + " sleep 0.6 click 1");
  const auto chosen = wait_json("menu-event", 30s);
  ASSERT_TRUE(chosen) << app->stderr_text();
  EXPECT_EQ(chosen->value("id", std::string()), "say-hello");
  EXPECT_TRUE(wait_until([&] { return x->popup_menus().empty(); }, 30s));
  EXPECT_EQ(app->stderr_text().find("CRITICAL"), std::string::npos) << app->stderr_text();
  close_main_window();
}

}  // namespace
}  // namespace quillbox::e2e
