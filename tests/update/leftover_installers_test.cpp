// SPDX-License-Identifier: MIT
#include "update/leftover_installers.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.hpp"

namespace quillbox::update {
namespace {

namespace fs = std::filesystem;

// The parse result is dereferenced unchecked, so `text` must be a valid version such as "1.0.2".
base::SemVer version(std::string_view text) { return *base::SemVer::parse(text); }

TEST(LeftoverFolderVersion, OnlyTheProgramsOwnNames) {
  struct Case {
    std::string name;
    // Empty where the name must be refused.
    std::optional<std::string> version;
  };
  // The refused names are near misses of the accepted form. The second row shows that dashes, dots
  // and a plus sign inside the version do not end it early. In the row with `\xC3\xA9` the random
  // part is six bytes but five characters ("aB3", one two-byte letter, "z"), so counting bytes
  // alone would let it through.
  const Case cases[] = {
      {"Quillbox-1.0.2-updater-aB3xYz", "1.0.2"},
      {"Quillbox-2.0.0-rc.1+7-updater-000000", "2.0.0-rc.1+7"},
      {"Quillbox-1.0.2-updater-aB3xY", std::nullopt},    // 5 random characters
      {"Quillbox-1.0.2-updater-aB3xYz7", std::nullopt},  // 7
      {"Quillbox-1.0.2-updater-aB3_Yz", std::nullopt},
      {"Quillbox-1.0.2-updater-aB3-Yz", std::nullopt},
      {"Quillbox-1.0.2-updater-aB3\xC3\xA9z", std::nullopt},
      {"Quillbox-1.0.2-Updater-aB3xYz", std::nullopt},
      {"Quillbox-1.0.2-updater-", std::nullopt},
      {"Quillbox--updater-aB3xYz", std::nullopt},
      {"Quillbox-v1.0.2-updater-aB3xYz", std::nullopt},
      {"Quillbox-01.0.2-updater-aB3xYz", std::nullopt},
      {"Quillbox-1.0-updater-aB3xYz", std::nullopt},
      {"quillbox-1.0.2-updater-aB3xYz", std::nullopt},
      {"Quillboxes-1.0.2-updater-aB3xYz", std::nullopt},
      {"Other-1.0.2-updater-aB3xYz", std::nullopt},
      {"Quillbox-1.0.2-updater-aB3xYz.old", std::nullopt},
      {"xQuillbox-1.0.2-updater-aB3xYz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = leftover_folder_version(c.name, "Quillbox");
    // Must be an ASSERT: the lines below dereference both optionals, which is valid only once they
    // are known to agree.
    ASSERT_EQ(found.has_value(), c.version.has_value());
    if (found) {
      EXPECT_EQ(found->to_string(), *c.version);
    }
  }
  // With an empty product name the rest of this folder name fits the pattern exactly, so the
  // refusal has to come from the empty name itself.
  EXPECT_FALSE(leftover_folder_version("-1.0.2-updater-aB3xYz", ""));
}

// Gives each test two sibling folders: `temp()`, which is handed to the code under test, and
// `elsewhere()`, which holds link targets. Keeping the targets outside `temp()` lets a test notice
// a removal that followed a link.
class LeftoverInstallersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests of this fixture do not share a folder
    // when they run at the same time.
    m_temp = fs::temp_directory_path() /
             ("quillbox-leftover-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left; stale entries would otherwise show up
    // in the tree snapshots.
    fs::remove_all(m_temp);
    fs::create_directories(m_temp / "temp");
    fs::create_directories(m_temp / "elsewhere");
  }
  void TearDown() override { fs::remove_all(m_temp); }

  fs::path temp() const { return m_temp / "temp"; }
  fs::path elsewhere() const { return m_temp / "elsewhere"; }

  static void write(const fs::path& file) {
    // Parent folders are made on the way, so a path like "Quillbox-1.0.1-installer.msi/inner"
    // yields a folder that bears the installer's name.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "installer bytes";
  }

  // Everything under `root`, relative, so a test sees exactly what a removal touched.
  static std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    // The iterator does not descend into linked folders by default, so such a link counts as a
    // single entry and its target's contents stay out of the set.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      // Generic form means "/" as separator on every platform, which the prefix test on `folder +
      // "/"` further down relies on.
      out.insert(base::generic_path_utf8(it->path().lexically_relative(root)));
    }
    return out;
  }

  // A link to `target` at `link`, or false where this system makes none.
  static bool make_link(const fs::path& target, const fs::path& link, bool folder) {
    // The overloads taking an error code report a failure here instead of throwing, so a system
    // that refuses links does not abort the test.
    std::error_code ec;
    if (folder) {
      fs::create_directory_symlink(target, link, ec);
    } else {
      fs::create_symlink(target, link, ec);
    }
    return !ec;
  }

 private:
  fs::path m_temp;
};

// Puts all folders side by side in one `temp()`, so a single call has to tell them apart. It first
// selects and checks that nothing changed, then removes and compares both trees with the
// snapshots, then removes again.
TEST_F(LeftoverInstallersTest, RemovesOnlyFinishedHandOffFoldersOfItsOwnProduct) {
  // The version limit is inclusive: 1.0.2 itself, 1.0.1, 0.9.0 and the pre-release 1.0.2-rc.1,
  // which sorts below 1.0.2, may go, while 1.0.3 must stay.
  const base::SemVer running = version("1.0.2");
  struct Case {
    std::string what;
    std::string folder;
    std::vector<std::string> files;
    bool removed;
  };
  // Apart from the 1.0.3 row, the rows that must stay use version 1.0.1. That is old enough to be
  // removed, so only the name or the contents can be what protects them.
  const Case cases[] = {
      {"the MSI package an update to this version left",
       "Quillbox-1.0.2-updater-aB3xYz",
       {"Quillbox-1.0.2-installer.msi"},
       true},
      {"an NSIS installer of an older update", "Quillbox-1.0.1-updater-000000", {"Quillbox-1.0.1-installer.exe"}, true},
      {"an empty folder (its file already gone)", "Quillbox-0.9.0-updater-ZZZZZZ", {}, true},
      {"a pre-release older than this version",
       "Quillbox-1.0.2-rc.1-updater-q1w2e3",
       {"Quillbox-1.0.2-rc.1-installer.msi"},
       true},
      {"the current hand-off's (a newer version)",
       "Quillbox-1.0.3-updater-cUrr3n",
       {"Quillbox-1.0.3-installer.msi"},
       false},
      {"another product's", "Other-1.0.1-updater-aB3xYz", {"Other-1.0.1-installer.msi"}, false},
      {"a longer product name", "Quillboxes-1.0.1-updater-aB3xYz", {"Quillboxes-1.0.1-installer.msi"}, false},
      {"5 random characters", "Quillbox-1.0.1-updater-aB3xY", {"Quillbox-1.0.1-installer.msi"}, false},
      {"7 random characters", "Quillbox-1.0.1-updater-aB3xYz7", {"Quillbox-1.0.1-installer.msi"}, false},
      {"a random part with another character",
       "Quillbox-1.0.1-updater-aB3.Yz",
       {"Quillbox-1.0.1-installer.msi"},
       false},
      {"an extra file beside the installer",
       "Quillbox-1.0.1-updater-xTr4f1",
       {"Quillbox-1.0.1-installer.msi", "notes.txt"},
       false},
      {"both installers",
       "Quillbox-1.0.1-updater-b0th00",
       {"Quillbox-1.0.1-installer.msi", "Quillbox-1.0.1-installer.exe"},
       false},
      {"an installer of another version", "Quillbox-1.0.1-updater-0therV", {"Quillbox-1.0.0-installer.msi"}, false},
      {"an unpacked archive's files", "Quillbox-1.0.1-updater-z1pz1p", {"setup.msi"}, false},
      {"a sub-folder in place of the installer",
       "Quillbox-1.0.1-updater-sUbd1r",
       {"Quillbox-1.0.1-installer.msi/inner"},
       false},
  };
  for (const auto& c : cases) {
    // Made explicitly because the row without files would otherwise get no folder at all.
    fs::create_directories(temp() / c.folder);
    for (const auto& file : c.files) write(temp() / c.folder / base::utf8_path(file));
  }
  // A plain file under a folder's name.
  write(temp() / "Quillbox-1.0.1-updater-F1le00");

  // Holds only the folders whose link could really be made, so the closing checks do not ask for
  // links this system refused.
  std::vector<std::string> links;
  // A link to a folder that holds just what a leftover holds: neither it nor its target is touched.
  write(elsewhere() / "target" / "Quillbox-1.0.1-installer.msi");
  if (make_link(elsewhere() / "target", temp() / "Quillbox-1.0.1-updater-L1nk00", true)) {
    links.push_back("Quillbox-1.0.1-updater-L1nk00");
  }
  // An installer that is a link to a file elsewhere.
  write(elsewhere() / "file.msi");
  // The folder has to exist before a link can be placed in it.
  fs::create_directories(temp() / "Quillbox-1.0.1-updater-L1nkF1");
  if (make_link(elsewhere() / "file.msi", temp() / "Quillbox-1.0.1-updater-L1nkF1" / "Quillbox-1.0.1-installer.msi",
                false)) {
    links.push_back("Quillbox-1.0.1-updater-L1nkF1");
  } else {
    // Without its link this would be an empty folder of version 1.0.1, which counts as a leftover.
    // It would be selected and removed, and break the comparison with `expected`.
    fs::remove(temp() / "Quillbox-1.0.1-updater-L1nkF1");
  }
  if (links.size() < 2) std::printf("this system makes no symbolic links: only the link check's own case runs\n");
  // What the back end's own check calls a link (a junction, on Windows) is left alone too.
  fs::create_directories(temp() / "Quillbox-1.0.1-updater-Junct1");
  write(temp() / "Quillbox-1.0.1-updater-Junct1" / "Quillbox-1.0.1-installer.msi");
  // This is an ordinary folder with exactly the right installer inside, so only the answer of this
  // callback can keep it from being removed.
  const LinkCheck is_link = [](const fs::path& path) { return path.filename() == "Quillbox-1.0.1-updater-Junct1"; };

  // Both snapshots must come after the whole setup and before the first call under test.
  const auto before_temp = tree(temp());
  const auto before_elsewhere = tree(elsewhere());

  std::set<std::string> expected;
  for (const auto& c : cases) {
    if (c.removed) expected.insert(c.folder);
  }
  std::set<std::string> selected;
  for (const auto& folder : leftover_installer_folders(temp(), "Quillbox", running, is_link)) {
    EXPECT_EQ(folder.parent_path(), temp());
    selected.insert(base::path_utf8(folder.filename()));
  }
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(tree(temp()), before_temp) << "selecting removed something";

  std::set<std::string> removed;
  for (const auto& folder : remove_leftover_installers(temp(), "Quillbox", running, is_link)) {
    removed.insert(base::path_utf8(folder.filename()));
  }
  EXPECT_EQ(removed, expected);
  std::set<std::string> left = before_temp;
  std::erase_if(left, [&](const std::string& entry) {
    // An entry goes if it is a removed folder or lies below one. The added "/" keeps a sibling
    // whose name merely begins with a removed folder's name from being dropped too.
    return std::any_of(expected.begin(), expected.end(),
                       [&](const std::string& folder) { return entry == folder || entry.starts_with(folder + "/"); });
  });
  EXPECT_EQ(tree(temp()), left);
  EXPECT_EQ(tree(elsewhere()), before_elsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(!fs::exists(temp() / c.folder), c.removed);
  }
  for (const auto& link : links) {
    SCOPED_TRACE(link);
    // The first half covers the entry that is itself a link. The second covers the real folder
    // holding a linked installer: `exists` follows links, so it needs both the link and its target
    // to be there still.
    EXPECT_TRUE(fs::is_symlink(temp() / link) || fs::exists(temp() / link / "Quillbox-1.0.1-installer.msi"));
  }

  // A second start finds nothing more to remove.
  EXPECT_TRUE(remove_leftover_installers(temp(), "Quillbox", running, is_link).empty());
}

// A folder that does not exist gives an empty result instead of an exception. The link check is
// left at its default here.
TEST_F(LeftoverInstallersTest, AMissingTemporaryFolderRemovesNothing) {
  EXPECT_TRUE(remove_leftover_installers(temp() / "missing", "Quillbox", version("1.0.2")).empty());
}

}  // namespace
}  // namespace quillbox::update
