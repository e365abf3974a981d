// SPDX-License-Identifier: MIT
// reveal_item_in_dir refuses device, network and pipe paths before the system is asked about
// them, and shows nothing; a local path in an extended-length or doubled-slash spelling is
// judged as the path it names.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/permission_catalogue.hpp"
#include "app/permission_grant.hpp"
#include "dispatch_harness.hpp"
#include "fake_launcher.hpp"
#include "opener/opener_service.hpp"
#include "opener/reveal_plan.hpp"

namespace quillbox::opener {
namespace {

using nlohmann::json;

class RevealLocalPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto grant = app::resolve_grant(app::build_permission_catalogue(), {app::main_window_capability()});
    ASSERT_TRUE(grant) << grant.error().text;
    harness.emplace(*grant);
    harness->services->add(std::make_shared<OpenerService>(
        OpenerOptions{.launcher = launcher,
                      .base_directories = [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
                      .spawn = [](std::function<void()> task) { task(); },
                      .open_links = true}));
    root = std::filesystem::temp_directory_path() /
           ("opener-local-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(root);
  }
  std::string reveal(const std::string& path) {
    const auto reply = harness->call({.command = "plugin:opener|reveal_item_in_dir", .body = json{{"paths", {path}}}});
    if (reply && reply->kind() == bridge::CommandResponse::Kind::json) return reply->json();
    return bridge::testing::failure_text(reply);
  }

  std::shared_ptr<testing::FakeLauncher> launcher = std::make_shared<testing::FakeLauncher>();
  std::optional<bridge::testing::Harness> harness;
  std::filesystem::path root;
  std::filesystem::path cwd;
};

#ifdef _WIN32
TEST_F(RevealLocalPathsTest, DeviceAndNetworkPathsAreRefusedFromTheirText) {
  const std::vector<std::string> paths = {
      "\\\\server\\share\\x.png",
      "\\\\.\\pipe\\x",
      "//server/share/x.png",
      "\\??\\C:\\x",
      "\\\\?\\UNC\\server\\share\\x.png",
      "\\\\?\\GLOBALROOT\\Device\\Null",
      // Device names that every folder holds.
      "nul",
      (root / "COM1.png").string(),
      (root / "con .txt").string(),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(reveal(path), std::string(not_local_text));
  }
  EXPECT_TRUE(launcher->calls().empty());
  // A plain file of the same folder is still shown.
  std::ofstream(root / "plain.txt") << "x";
  EXPECT_EQ(reveal("plain.txt"), "null");
  EXPECT_EQ(launcher->calls().size(), 1u);
}
#endif

// What is only a local name in another spelling is judged as that name: shown when it exists,
// "path doesn't exist" when it does not.
TEST_F(RevealLocalPathsTest, LocalPathsInOtherSpellingsAreShownOrMissing) {
  std::ofstream(root / "present.txt") << "x";
  struct Case {
    std::string path;
    std::string reply;
    std::string shown;  // the item the file manager is asked to select, when shown
  };
  const std::string missing = "path doesn't exist";
#ifdef _WIN32
  const std::string here = root.string();
  const std::vector<Case> cases = {
      {"\\\\?\\" + here + "\\present.txt", "null", here + "\\present.txt"},
      {"\\\\?\\" + here + "\\absent.txt", missing, ""},
  };
#else
  // Two leading slashes mean the root here, and backslashes are ordinary characters of names.
  for (const char* name : {"\\\\server\\share\\x.png", "\\\\?\\C:\\x", "\\\\.\\pipe\\x", "\\??\\C:\\x"}) {
    std::ofstream(root / name) << "x";
  }
  const std::string here = root.string();
  const std::vector<Case> cases = {
      {here + "/present.txt", "null", here + "/present.txt"},
      {"/" + here + "//present.txt", "null", here + "/present.txt"},
      {"/" + here, "null", here},
      {"/" + here + "/absent.txt", missing, ""},
      {"\\\\server\\share\\x.png", "null", here + "/\\\\server\\share\\x.png"},
      {"\\\\?\\C:\\x", "null", here + "/\\\\?\\C:\\x"},
      {"\\\\.\\pipe\\x", "null", here + "/\\\\.\\pipe\\x"},
      {"\\??\\C:\\x", "null", here + "/\\??\\C:\\x"},
      {"\\\\?\\C:\\absent", missing, ""},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = launcher->calls().size();
    EXPECT_EQ(reveal(c.path), c.reply);
    const auto calls = launcher->calls();
    if (c.shown.empty()) {
      EXPECT_EQ(calls.size(), before);
      continue;
    }
    ASSERT_EQ(calls.size(), before + 1);
    ASSERT_EQ(calls.back().groups.size(), 1u);
    EXPECT_EQ(calls.back().groups[0].items, std::vector<std::string>{c.shown});
  }
}

#ifndef _WIN32
TEST_F(RevealLocalPathsTest, PipesAndDevicesAreRefusedWithoutBeingOpened) {
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(root / "pipe", root / "link-to-pipe");
  // Opening the pipe would wait for a writer that never comes: the alarm ends a hung run.
  ::alarm(30);
  for (const std::string& path : {(root / "pipe").string(), (root / "link-to-pipe").string(), std::string("/dev/null"),
                                  std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(reveal(path), std::string(not_local_text));
  }
  ::alarm(0);
  EXPECT_TRUE(launcher->calls().empty());
}
#endif

}  // namespace
}  // namespace quillbox::opener
