// SPDX-License-Identifier: MIT
// Fatal start-up failures: one diagnostic on standard error, exit code 101, no window left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

using namespace std::chrono_literals;

// Starts a program in each broken mode and pins down how it ends: within 30 seconds, with code 101
// and with standard error equal to the expected text, so extra output fails too. Each table row
// supplies the mode argument, the diagnostic and whether a window is tolerated on the way. A
// separate test starts the ordinary executable without display variables.
struct BrokenStart {
  const char* mode;
  const char* diagnostic;
  bool window_may_appear;  // setup failures come after the first window was created
};

class StartupFailure : public ::testing::TestWithParam<BrokenStart> {};

TEST_P(StartupFailure, EndsWithOneDiagnosticAndCode101) {
  X11Display x;
  if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const BrokenStart& c = GetParam();
  ChildProcess app({QUILLBOX_BROKEN_START_EXECUTABLE, c.mode});
  bool window_seen = false;
  std::optional<int> code;
  wait_until(
      [&] {
        // Latched, because a window seen in one poll may be gone by the next; the exit check comes
        // second with a zero timeout so that it does not hold up the next look.
        window_seen = window_seen || !x.find_windows("Quillbox", app.pid()).empty();
        code = app.wait_for_exit(0ms);
        return code.has_value();
      },
      30s);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 101);
  if (!c.window_may_appear) {
    EXPECT_FALSE(window_seen);
  }
  EXPECT_TRUE(x.find_windows("Quillbox", app.pid()).empty());
  EXPECT_EQ(app.stderr_text(), c.diagnostic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        BrokenStart{"updater",
                    "error while running application: ServiceInitialization(\"updater\", \"missing field `pubkey`\")\n",
                    false},
        BrokenStart{"context",
                    "failed to create the generated context: the version \"1.0\" is not a Semantic Versioning 2.0 "
                    "version\n",
                    false},
        BrokenStart{"window", "Failed to setup app: a window with label `main` already exists\n", true}),
    [](const ::testing::TestParamInfo<BrokenStart>& param) { return std::string(param.param.mode); });

TEST(StartupWithoutDisplay, IsARunFailure) {
  ChildProcess app({QUILLBOX_EXECUTABLE}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  const auto code = app.wait_for_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  // rfind with position 0 can match only at the start, so this is a prefix test; the display name
  // that follows is left open.
  EXPECT_EQ(app.stderr_text().rfind("error while running application: WindowSystem(\"cannot open display: ", 0), 0U)
      << app.stderr_text();
}

}  // namespace
}  // namespace quillbox::e2e
