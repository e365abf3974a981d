// SPDX-License-Identifier: MIT
// Fatal start-up failures: one diagnostic on standard error, exit code 101, no window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

TEST(StartupFailure, BrokenUpdaterSettingsEndTheStartBeforeAnyWindow) {
  X11Display x;
  if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ChildProcess app({QUILLBOX_BROKEN_UPDATER_EXECUTABLE});
  bool window_seen = false;
  std::optional<int> code;
  wait_until(
      [&] {
        window_seen = window_seen || !x.find_windows("Quillbox", app.pid()).empty();
        code = app.wait_for_exit(0ms);
        return code.has_value();
      },
      30s);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 101);
  EXPECT_FALSE(window_seen);
  EXPECT_EQ(app.stderr_text(),
            "error while running application: ServiceInitialization(\"updater\", \"missing field `pubkey`\")\n");
}

TEST(StartupFailure, NoDisplayIsARunFailure) {
  ChildProcess app({QUILLBOX_EXECUTABLE}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  const auto code = app.wait_for_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_EQ(app.stderr_text().rfind("error while running application: WindowSystem(\"cannot open display: ", 0), 0U)
      << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
