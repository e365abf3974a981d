// SPDX-License-Identifier: MIT
// Restart on the real host: a new instance with the same arguments, environment and working
// directory, and the old one ending with 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "file_text.hpp"
#include "x11_display.hpp"

namespace quillbox::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the restart probe as a child process and judges the restart by the old instance's exit code
// and by files in the test's folder: the old instance leaves "cleanup", the new one "second". The
// parameter is the probe's mode, which picks the thread that asks for the restart. A separate test
// covers an executable that is gone by then.
class Restart : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    dir = fs::temp_directory_path() / ("quillbox-restart-" + std::to_string(getpid()) + "-" + GetParam());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Also runs after a skip in SetUp, when dir is still empty.
    if (!dir.empty()) fs::remove_all(dir);
  }

  X11Display x;
  fs::path dir;
};

TEST_P(Restart, StartsANewInstanceWithTheSameArgumentsAndEndsWithZero) {
  const std::string mode = GetParam();
  const fs::path old_cwd = fs::current_path();
  // The probe inherits this working directory, so the test's own is changed only around the start.
  fs::current_path(dir);
  ChildProcess first({QUILLBOX_RESTART_PROBE, dir.string(), mode, "two words", "", "--last"},
                     {{"QUILLBOX_PROBE_ENV", "kept"}});
  fs::current_path(old_cwd);

  const auto code = first.wait_for_exit(30s);
  ASSERT_TRUE(code) << "the restarting instance did not end";
  // Never the code of the exit request that carries a restart from another thread.
  EXPECT_EQ(*code, 0) << first.stderr_text();
  EXPECT_TRUE(fs::exists(dir / "cleanup")) << "exit cleanup did not run";

  // The probe renames a finished file to this name, so once it exists its text is complete.
  ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "second"); }, 30s)) << "no new instance started";
  // The first line is the resolved path of the executable. The empty argument shows as the blank
  // line before "--last".
  const std::string expected = fs::canonical(QUILLBOX_RESTART_PROBE).string() + "\n" + dir.string() + "\n" + mode +
                               "\ntwo words\n\n--last\ncwd=" + fs::canonical(dir).string() + "\nenv=kept\n";
  EXPECT_EQ(read_file(dir / "second").value_or(""), expected);
}

INSTANTIATE_TEST_SUITE_P(FromEachThread, Restart, ::testing::Values("thread", "main"));

TEST(RestartWithoutExecutable, OldInstanceStillEndsWithZero) {
  X11Display x;
  if (!x.ok()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const fs::path dir = fs::temp_directory_path() / ("quillbox-restart-deleted-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  // The probe deletes the executable it runs from, so it gets a copy and the built one survives.
  const fs::path copy = dir / "bin" / "restart_probe";
  fs::copy_file(QUILLBOX_RESTART_PROBE, copy);

  ChildProcess first({copy.string(), dir.string(), "thread-deleted"});
  const auto code = first.wait_for_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << first.stderr_text();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(wait_until([&] { return fs::exists(dir / "second"); }, 1s)) << "an instance started anyway";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quillbox::e2e
