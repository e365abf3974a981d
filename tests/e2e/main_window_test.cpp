// SPDX-License-Identifier: MIT
// The shipped program under a real X server: the main window's title, size, minimum size and
// placement, how closing it ends the process, and what a second start on one profile does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "child_process.hpp"
#include "private_x_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

using Environment = std::map<std::string, std::optional<std::string>>;

// A fresh folder of the test's own under the build tree.
std::filesystem::path test_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("main_window_test_") + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const auto folder = std::filesystem::path(QUILLBOX_BINARY_DIR) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A profile of its own: starts on one profile meet, starts on different ones do not.
Environment profile(const std::filesystem::path& home) {
  std::filesystem::create_directories(home);
  return {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}};
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    dir = test_folder();
  }
  X11Display x;
  std::filesystem::path dir;
};

TEST_F(MainWindow, OpensCentredWithItsConfiguredSizeAndClosesWithExitCodeZero) {
  ChildProcess app({QUILLBOX_EXECUTABLE}, profile(dir / "home"));
  const auto window = x.wait_for_window("Quillbox", app.pid(), 30s);
  ASSERT_TRUE(window) << "no window appeared; stderr: " << app.stderr_text();

  EXPECT_EQ(x.title(*window), "Quillbox");
  const auto geometry = x.geometry(*window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1280);
  EXPECT_EQ(geometry->height, 820);
  // No window manager here, so the client area sits exactly where the program put it: the
  // centre of the work area, which is the whole screen.
  EXPECT_EQ(geometry->x, (x.screen_width() - 1280) / 2);
  EXPECT_EQ(geometry->y, (x.screen_height() - 820) / 2);
  const auto min_size = x.min_size(*window);
  ASSERT_TRUE(min_size) << "no minimum size hint";
  EXPECT_EQ(min_size->width, 1024);
  EXPECT_EQ(min_size->height, 700);

  x.request_close(*window);
  const auto code = app.wait_for_exit(30s);
  ASSERT_TRUE(code) << "the program kept running after its window was closed";
  EXPECT_EQ(*code, 0) << app.stderr_text();
  EXPECT_TRUE(x.find_windows("Quillbox", app.pid()).empty());
}

TEST_F(MainWindow, TwoInstancesOnTwoProfilesAreIndependent) {
  ChildProcess first({QUILLBOX_EXECUTABLE}, profile(dir / "first"));
  ChildProcess second({QUILLBOX_EXECUTABLE}, profile(dir / "second"));
  const auto first_window = x.wait_for_window("Quillbox", first.pid(), 30s);
  const auto second_window = x.wait_for_window("Quillbox", second.pid(), 30s);
  ASSERT_TRUE(first_window && second_window);

  x.request_close(*first_window);
  EXPECT_EQ(first.wait_for_exit(30s), 0);
  EXPECT_FALSE(second.wait_for_exit(500ms)) << "closing one instance ended the other";
  EXPECT_EQ(x.find_windows("Quillbox", second.pid()).size(), 1U);

  x.request_close(*second_window);
  EXPECT_EQ(second.wait_for_exit(30s), 0);
}

// Where the claim of the running instance lives: the session's runtime folder, or, without one,
// a private folder in the profile.
enum class ClaimFolder { runtime, profile };

class SecondStart : public ::testing::TestWithParam<ClaimFolder> {
 protected:
  void SetUp() override {
    // A display of the test's own: the input focus is shared by everything on a display.
    server.emplace(1920, 1080, PrivateXServer::WindowManager::none);
    if (!server->ok()) GTEST_SKIP() << server->error();
    x.emplace(server->display());
    ASSERT_TRUE(x->ok());
    dir = test_folder();
    environment = profile(dir / "home");
    environment["DISPLAY"] = server->display();
    if (GetParam() == ClaimFolder::runtime) {
      std::filesystem::create_directories(dir / "runtime");
      std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
      environment["XDG_RUNTIME_DIR"] = (dir / "runtime").string();
    }
  }

  // The first window is on top of the stack and holds the input focus.
  bool in_front(unsigned long window) {
    const auto order = x->stacking_order();
    return !order.empty() && order.back() == window && x->input_focus() == window;
  }

  std::optional<PrivateXServer> server;
  std::optional<X11Display> x;
  std::filesystem::path dir;
  Environment environment;
};

TEST_P(SecondStart, BringsTheFirstWindowToTheFrontAndEndsWithZero) {
  ChildProcess first({QUILLBOX_EXECUTABLE}, environment);
  const auto window = x->wait_for_window("Quillbox", first.pid(), 30s);
  ASSERT_TRUE(window) << first.stderr_text();
  // The user turned to something else, which now covers the window and has the focus.
  const unsigned long cover = x->cover_screen();
  ASSERT_TRUE(wait_until([&] { return x->stacking_order().back() == cover && x->input_focus() == cover; }, 5s));

  ChildProcess second({QUILLBOX_EXECUTABLE}, environment);
  EXPECT_EQ(second.wait_for_exit(30s), 0) << second.stderr_text();
  EXPECT_TRUE(wait_until([&] { return in_front(*window); }, 10s))
      << "the first window (" << *window << ") was not brought forward: on top " << x->stacking_order().back()
      << ", focus " << x->input_focus() << ", cover " << cover << "; " << first.stderr_text();
  EXPECT_EQ(x->find_windows("Quillbox").size(), 1U) << "only the first start's window exists";
  // It ended before any window or update check of its own: nothing on the console either.
  EXPECT_EQ(second.stderr_text(), "");
  EXPECT_EQ(second.stdout_text(), "");

  x->request_close(*window);
  EXPECT_EQ(first.wait_for_exit(30s), 0) << first.stderr_text();
}

TEST_P(SecondStart, AFirstInstanceThatDiedLeavesNothingInTheWay) {
  {
    ChildProcess crashed({QUILLBOX_EXECUTABLE}, environment);
    ASSERT_TRUE(x->wait_for_window("Quillbox", crashed.pid(), 30s)) << crashed.stderr_text();
    kill(crashed.pid(), SIGKILL);
    ASSERT_EQ(crashed.wait_for_exit(10s), 128 + SIGKILL);
  }
  ChildProcess next({QUILLBOX_EXECUTABLE}, environment);
  const auto window = x->wait_for_window("Quillbox", next.pid(), 30s);
  ASSERT_TRUE(window) << "the start after a crash was turned away: " << next.stderr_text();
  x->request_close(*window);
  EXPECT_EQ(next.wait_for_exit(30s), 0) << next.stderr_text();
}

// With a window manager, bringing to the front is the manager's to do: the first window becomes
// the active one.
TEST(SecondStartUnderAWindowManager, MakesTheFirstWindowTheActiveOne) {
  PrivateXServer server(1920, 1080, PrivateXServer::WindowManager::openbox);
  if (!server.ok()) GTEST_SKIP() << server.error();
  X11Display x(server.display());
  ASSERT_TRUE(x.ok());
  const auto dir = test_folder();
  Environment environment = profile(dir / "home");
  environment["DISPLAY"] = server.display();

  ChildProcess first({QUILLBOX_EXECUTABLE}, environment);
  const auto window = x.wait_for_window("Quillbox", first.pid(), 30s);
  ASSERT_TRUE(window) << first.stderr_text();
  const unsigned long cover = x.cover_screen(true);
  ASSERT_TRUE(wait_until([&] { return x.active_window() == cover; }, 10s)) << "the manager did not activate the cover";

  ChildProcess second({QUILLBOX_EXECUTABLE}, environment);
  EXPECT_EQ(second.wait_for_exit(30s), 0) << second.stderr_text();
  EXPECT_TRUE(wait_until([&] { return x.active_window() == *window; }, 10s))
      << "active " << x.active_window() << ", first window " << *window;
  EXPECT_EQ(x.find_windows("Quillbox").size(), 1U);

  x.request_close(*window);
  EXPECT_EQ(first.wait_for_exit(30s), 0) << first.stderr_text();
}

// The folder holding the claim: the only one inside the runtime folder, or the profile's own.
std::filesystem::path claim_folder(const std::filesystem::path& dir, ClaimFolder where) {
  if (where == ClaimFolder::profile) {
    for (const auto& entry : std::filesystem::directory_iterator(dir / "home/.local/share")) {
      if (std::filesystem::exists(entry.path() / "instance")) return entry.path() / "instance";
    }
    return {};
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir / "runtime")) return entry.path();
  return {};
}

// Sends `bytes` to the first start's socket as another program of the user's could, then
// closes the connection.
bool send_to_instance(const std::filesystem::path& folder, const std::string& bytes) {
  // The folder through a descriptor: its path may be too long for a socket address.
  const int folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folder_fd) + "/socket";
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  for (std::size_t at = 0; sent && at < bytes.size();) {
    const ssize_t wrote = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (wrote <= 0) break;  // the first start may hang up on what it will not hear
    at += static_cast<std::size_t>(wrote);
  }
  close(fd);
  close(folder_fd);
  return sent;
}

TEST_P(SecondStart, HearsNothingButTheExactActivateLine) {
  ChildProcess first({QUILLBOX_EXECUTABLE}, environment);
  const auto window = x->wait_for_window("Quillbox", first.pid(), 30s);
  ASSERT_TRUE(window) << first.stderr_text();
  const unsigned long cover = x->cover_screen();
  ASSERT_TRUE(wait_until([&] { return x->stacking_order().back() == cover; }, 5s));
  const auto folder = claim_folder(dir, GetParam());
  ASSERT_TRUE(std::filesystem::exists(folder / "socket")) << folder;
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  for (const std::string& bytes :
       {std::string("activate"), std::string("ACTIVATE\n"), std::string("activate\nactivate\n"),
        std::string(" activate\n"), std::string(1 << 20, 'a'), std::string()}) {
    SCOPED_TRACE(bytes.size() > 32 ? "a megabyte" : bytes);
    ASSERT_TRUE(send_to_instance(folder, bytes));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(x->stacking_order().back(), cover) << "the window came forward";
  }
  // Still listening, and still heard by a real second start.
  ChildProcess second({QUILLBOX_EXECUTABLE}, environment);
  EXPECT_EQ(second.wait_for_exit(30s), 0) << second.stderr_text();
  EXPECT_TRUE(wait_until([&] { return in_front(*window); }, 10s));
  x->request_close(*window);
  EXPECT_EQ(first.wait_for_exit(30s), 0) << first.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(ClaimFolders, SecondStart, ::testing::Values(ClaimFolder::runtime, ClaimFolder::profile),
                         [](const auto& folder) {
                           return folder.param == ClaimFolder::runtime ? "Runtime" : "Profile";
                         });

struct ScreenCase {
  const char* name;
  int screen_width;
  int screen_height;
  const char* gdk_scale;
};

// On a screen of its own with a window manager, so the frame and the work area are real.
// GTK scales by whole numbers only; 150 % of a 1920 × 1080 screen is the same logical screen
// as 1280 × 720 at 100 %, which is how that case is set up here.
TEST(MainWindowOnScreen, TheFramedWindowAndItsMinimumFitTheWorkAreaAtEveryScale) {
  const ScreenCase cases[] = {
      {"100 %", 1920, 1080, "1"},
      {"150 % (1920 x 1080 seen as 1280 x 720)", 1280, 720, "1"},
      {"200 %", 1920, 1080, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateXServer server(c.screen_width, c.screen_height, PrivateXServer::WindowManager::openbox);
    if (!server.ok()) GTEST_SKIP() << "no private X server: " << server.error();
    X11Display x(server.display());
    ASSERT_TRUE(x.ok());
    std::optional<XGeometry> area;
    ASSERT_TRUE(wait_until([&] { return (area = x.work_area()).has_value(); }, 30s))
        << "the window manager announced no work area";

    const std::filesystem::path home =
        std::filesystem::path(QUILLBOX_BINARY_DIR) / "main_window_on_screen" / c.gdk_scale;
    std::filesystem::create_directories(home);
    ChildProcess app({QUILLBOX_EXECUTABLE}, {{"DISPLAY", server.display()},
                                             {"GDK_SCALE", c.gdk_scale},
                                             {"HOME", home.string()},
                                             {"XDG_DATA_HOME", std::nullopt}});
    const auto window = x.wait_for_window("Quillbox", app.pid(), 60s);
    ASSERT_TRUE(window) << "no window appeared; stderr: " << app.stderr_text();
    std::optional<std::array<long, 4>> frame;
    ASSERT_TRUE(wait_until([&] { return (frame = x.frame_extents(*window)).has_value(); }, 30s));
    const auto [left, right, top, bottom] = *frame;
    // The window settles after the window manager has framed it.
    const auto inside = [&] {
      const auto client = x.geometry(*window);
      return client && client->x - left >= area->x && client->y - top >= area->y &&
             client->x + client->width + right <= area->x + area->width &&
             client->y + client->height + bottom <= area->y + area->height;
    };
    EXPECT_TRUE(wait_until(inside, 10s));
    const auto client = x.geometry(*window);
    ASSERT_TRUE(client);
    SCOPED_TRACE(::testing::Message() << "client " << client->x << "," << client->y << " " << client->width << "x"
                                      << client->height << "; frame " << left << "," << right << "," << top << ","
                                      << bottom << "; work area " << area->x << "," << area->y << " " << area->width
                                      << "x" << area->height);
    EXPECT_TRUE(inside());
    const auto min_size = x.min_size(*window);
    ASSERT_TRUE(min_size);
    EXPECT_LE(min_size->width, client->width);
    EXPECT_LE(min_size->height, client->height);
    if (std::string(c.name) == "100 %") {
      // Where it fits, exactly as configured.
      EXPECT_EQ(client->width, 1280);
      EXPECT_EQ(client->height, 820);
      EXPECT_EQ(min_size->width, 1024);
      EXPECT_EQ(min_size->height, 700);
    } else {
      // Shrunk as a whole: the configured aspect ratio, within a pixel of rounding.
      EXPECT_NEAR(static_cast<double>(client->width) / client->height, 1280.0 / 820.0, 0.01);
    }
    const std::string shot = (std::filesystem::path(QUILLBOX_BINARY_DIR) / "main_window_on_screen" /
                              ("scale-" + std::string(c.gdk_scale) + "-" + std::to_string(c.screen_width) + ".png"))
                                 .string();
    std::system(("DISPLAY=" + server.display() + " import -window root " + shot + " 2>/dev/null").c_str());
    x.request_close(*window);
    EXPECT_EQ(app.wait_for_exit(30s), 0) << app.stderr_text();
  }
}

}  // namespace
}  // namespace quillbox::e2e
