// SPDX-License-Identifier: MIT
// The shipped program under a real X server: the main window's title, size, minimum size and
// placement, and how closing it ends the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "private_x_server.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  }
  X11Display x;
};

TEST_F(MainWindow, OpensCentredWithItsConfiguredSizeAndClosesWithExitCodeZero) {
  ChildProcess app({QUILLBOX_EXECUTABLE});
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

TEST_F(MainWindow, TwoInstancesAreIndependent) {
  ChildProcess first({QUILLBOX_EXECUTABLE});
  ChildProcess second({QUILLBOX_EXECUTABLE});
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

    const std::filesystem::path home = std::filesystem::path(QUILLBOX_BINARY_DIR) / "main_window_on_screen" / c.gdk_scale;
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
