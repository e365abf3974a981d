// SPDX-License-Identifier: MIT
// The shipped program under a real X server: the main window's title, size, minimum size and
// placement, and how closing it ends the process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.hpp"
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

}  // namespace
}  // namespace quillbox::e2e
