// SPDX-License-Identifier: MIT
#include "host/process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillbox::host {
namespace {

namespace fs = std::filesystem;

// Arguments with a space, an empty one and non-ASCII text must come through unchanged. An empty
// original list still yields the program path as the single element.
TEST(RelaunchArguments, ReplacesTheProgramNameAndKeepsTheRest) {
  const std::vector<std::string> original{"./quillbox", "--flag", "two words", "", "ünïcode"};
  EXPECT_EQ(relaunch_arguments("/opt/q/quillbox", original),
            (std::vector<std::string>{"/opt/q/quillbox", "--flag", "two words", "", "ünïcode"}));
  EXPECT_EQ(relaunch_arguments("/opt/q/quillbox", std::vector<std::string>{"quillbox"}),
            (std::vector<std::string>{"/opt/q/quillbox"}));
  EXPECT_EQ(relaunch_arguments("/opt/q/quillbox", {}), (std::vector<std::string>{"/opt/q/quillbox"}));
}

// /proc/self/exe is Linux's link to the running image, so it serves as an independent reference
// for the path.
TEST(CurrentExecutable, IsTheCanonicalImagePathAndStaysFixed) {
  auto first = current_executable();
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_TRUE(first->is_absolute());
  EXPECT_EQ(*first, fs::canonical("/proc/self/exe"));
  EXPECT_EQ(*current_executable(), *first);
}

TEST(ProcessArguments, StartWithTheProgramName) {
  const auto& arguments = process_arguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(fs::path(arguments[0]).filename(), fs::path(QUILLBOX_TEST_EXECUTABLE).filename());
}

// The script writes to relative names, so finding the files in `dir` already shows that the
// working directory was inherited.
TEST(SpawnDetached, NewProcessInheritsEnvironmentAndWorkingDirectory) {
  const fs::path dir = fs::temp_directory_path() / ("quillbox-spawn-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt";
  const fs::path done = dir / "done";
  ASSERT_EQ(setenv("QUILLBOX_SPAWN_PROBE", "inherited value", 1), 0);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);

  // "$0" is the first argument after the script; each argument goes on its own line.
  const std::vector<std::string> argv{
      "/bin/sh", "-c", "{ pwd; printf '%s\\n' \"$QUILLBOX_SPAWN_PROBE\" \"$0\" \"$@\"; } > out.txt && touch done",
      "a b",     "",   "c"};
  auto spawned = spawn_detached(argv);
  // Restored before the assertion, so a failed spawn does not leave later tests in the temporary
  // directory.
  fs::current_path(old_cwd);
  ASSERT_TRUE(spawned) << spawned.error().text;

  // Waits up to 500 × 10 ms, about 5 seconds. `done` is touched only after the output was written
  // successfully, so its presence means out.txt is complete.
  for (int i = 0; i < 500 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(done));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The path is canonical in case the temporary directory is reached through a symlink. "a b" is
  // printed as $0, the empty argument leaves a blank line, then comes "c".
  EXPECT_EQ(text.str(), fs::canonical(dir).string() + "\ninherited value\na b\n\nc\n");
  fs::remove_all(dir);
}

// A program that cannot be started must be reported to the caller, with its path in the message.
TEST(SpawnDetached, MissingProgramFails) {
  auto spawned = spawn_detached(std::vector<std::string>{"/nonexistent/quillbox-nothing"});
  ASSERT_FALSE(spawned);
  EXPECT_NE(spawned.error().text.find("/nonexistent/quillbox-nothing"), std::string::npos);
}

}  // namespace
}  // namespace quillbox::host
