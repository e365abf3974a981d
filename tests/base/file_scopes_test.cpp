// SPDX-License-Identifier: MIT
#include "base/file_scopes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillbox::base {
namespace {

namespace fs = std::filesystem;

// Absolute on every system: a drive on Windows, the root elsewhere.
std::string absolute(const std::string& rest) {
  // Where the root is "/", absolute("drop") gives "/drop". Nothing is created there; these tests
  // work on names alone.
  return (fs::temp_directory_path().root_path() / utf8_path(rest)).string();
}

// The path is normalised before the lookup, so `.` and `..` are resolved before it is compared
// with the remembered roots.
bool admits(const FileScopes& scopes, const std::string& path) {
  return !scopes.admitting_roots(normal_absolute(utf8_path(path))).empty();
}

TEST(FileScopesTest, FilesAdmitThemselvesAndFoldersWhatIsInside) {
  FileScopes scopes;
  // Entries are normalised too: the third is remembered as drop/album3, which is why album2 stays
  // refused below.
  const std::string dropped[] = {absolute("drop/photo.png"), absolute("drop/album/"),
                                 absolute("drop/./album2/../album3")};
  scopes.admit(dropped);
  struct Case {
    std::string path;
    bool admitted;
  };
  // Roots match by whole path components, so drop/album admits drop/album/a.png but not
  // drop/albums/a.png. Leaving a root through `..` loses its admission: drop/album/../other.png is
  // judged as drop/other.png.
  const Case cases[] = {
      {absolute("drop/photo.png"), true},
      {absolute("drop/./photo.png"), true},
      {absolute("drop/album"), true},
      {absolute("drop/album/a.png"), true},
      {absolute("drop/album/deep/er/a.png"), true},
      {absolute("drop/album3/a.png"), true},
      {absolute("drop/album/../photo.png"), true},
      {absolute("drop/album/../other.png"), false},
      {absolute("drop/album/../../etc/passwd"), false},
      {absolute("drop/photo.png/../other.png"), false},
      {absolute("drop/photo.png.bak"), false},
      {absolute("drop/album2/a.png"), false},
      {absolute("drop/albums/a.png"), false},
      {absolute("drop"), false},
      {absolute("drop/other.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(admits(scopes, c.path), c.admitted);
  }
}

TEST(FileScopesTest, IgnoresWhatCouldNeverBeRead) {
  FileScopes scopes;
  const std::string dropped[] = {"",
                                 "relative/dir",
                                 "\\\\server\\share",
                                 "//server/share",
                                 "\\\\?\\C:\\x",
                                 absolute("a") + std::string(1, '\0') + "b"};
  scopes.admit(dropped);
  // These are the paths that would be admitted if an entry were rooted, cut at its NUL or stripped
  // of its leading slashes instead of ignored.
  for (const std::string& path : {absolute("relative/dir/x"), absolute("a"), absolute("server/share/x")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(admits(scopes, path));
  }
}

TEST(FileScopesTest, KeepsTheLatestEntriesAndTakesConcurrentDrops) {
  FileScopes scopes;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&scopes, t] {
      for (std::size_t i = 0; i < FileScopes::max_entries / 4; ++i) {
        const std::string one[] = {absolute("t" + std::to_string(t) + "/" + std::to_string(i))};
        scopes.admit(one);
      }
    });
  }
  // All drops must be in before the next one, so that "last" is the newest entry.
  for (auto& thread : threads) thread.join();
  const std::string last[] = {absolute("last")};
  scopes.admit(last);
  EXPECT_TRUE(admits(scopes, absolute("last/file")));
  std::size_t remembered = 0;
  for (int t = 0; t < 4; ++t) {
    for (std::size_t i = 0; i < FileScopes::max_entries / 4; ++i) {
      remembered += admits(scopes, absolute("t" + std::to_string(t) + "/" + std::to_string(i))) ? 1 : 0;
    }
  }
  // The threads fill the list and "last" pushes one entry out. With a limit of 8, each thread
  // would add 2 and 7 of those 8 would remain. Which one goes depends on thread timing, so the
  // entries are just counted. A drop lost to a race would lower the count. The sum relies on
  // max_entries being divisible by four.
  EXPECT_EQ(remembered, FileScopes::max_entries - 1);
}

}  // namespace
}  // namespace quillbox::base
