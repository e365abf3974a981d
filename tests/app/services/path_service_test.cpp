// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>

#include "app/services/path_rules.hpp"
#include "app/services/path_service.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::invalid_args;
using testing::ServiceHarness;

// Checks path rules under POSIX and Windows styles, then the page commands built on them, and
// finally the lookup of system folders. The style is passed as an argument, so both sets of rules
// are tested on whatever system runs the tests. The command tests go through the harness with a
// fixed folder table and working directory, which makes their answers the same everywhere. Only
// the system folder test asks the real machine, and so it checks the form of the paths instead of
// exact text.
struct PathCase {
  std::string input;
  std::string posix;
  std::string windows;
};

TEST(PathRules, NormalizeByRuleSet) {
  // POSIX rules treat a backslash and a drive letter as plain characters, so Windows inputs come
  // back unchanged. Windows rules accept both separators, write backslashes and capitalise the
  // drive. A trailing separator is kept, an empty result becomes ".", and ".." is kept at the
  // start of a relative path but dropped at a root. For a network path the root is server plus
  // share, so ".." cannot climb above the share.
  const PathCase cases[] = {
      {"", ".", "."},
      {".", ".", "."},
      {"/a/b/../c/./d", "/a/c/d", "\\a\\c\\d"},
      {"a//b///c", "a/b/c", "a\\b\\c"},
      {"a/b/", "a/b/", "a\\b\\"},
      {"../../x", "../../x", "..\\..\\x"},
      {"/..", "/", "\\"},
      {"a/..", ".", "."},
      {"C:\\Users\\..\\Windows", "C:\\Users\\..\\Windows", "C:\\Windows"},
      {"c:/x/../y", "c:/y", "C:\\y"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"\\\\server\\share\\..", "\\\\server\\share\\..", "\\\\server\\share\\"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalize(c.input, PathStyle::posix), c.posix);
    EXPECT_EQ(normalize(c.input, PathStyle::windows), c.windows);
  }
}

TEST(PathRules, IsAbsoluteByRuleSet) {
  struct Flag {
    std::string input;
    bool posix;
    bool windows;
  };
  // Windows needs both a drive and a root, or a network share: "\Windows" lacks the drive and
  // "C:Windows" lacks the root, so both are relative.
  const Flag cases[] = {
      {"/usr", true, false},       {"\\Windows", false, false}, {"C:\\Windows", false, true},
      {"C:Windows", false, false}, {"c:/x", false, true},       {"\\\\host\\share", false, true},
      {"rel/x", false, false},     {"", false, false},
  };
  for (const Flag& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(is_absolute(c.input, PathStyle::posix), c.posix);
    EXPECT_EQ(is_absolute(c.input, PathStyle::windows), c.windows);
  }
}

TEST(PathRules, JoinAndResolve) {
  // Empty parts are skipped and the result is normalized: a/b/../c/d becomes a/c/d.
  EXPECT_EQ(join({"a", "", "b/../c", "d"}, PathStyle::posix), "a/c/d");
  EXPECT_EQ(join({"C:\\x", "y/z"}, PathStyle::windows), "C:\\x\\y\\z");
  EXPECT_EQ(join({}, PathStyle::posix), ".");

  // Works from the current directory: /home/u/a/../b becomes /home/u/b.
  EXPECT_EQ(resolve({"a", "../b"}, "/home/u", PathStyle::posix), "/home/u/b");
  // An absolute part discards everything before it, and unlike `normalize`, `resolve` drops the
  // trailing separator.
  EXPECT_EQ(resolve({"a", "/etc", "x/"}, "/home/u", PathStyle::posix), "/etc/x");
  EXPECT_EQ(resolve({}, "/home/u/", PathStyle::posix), "/home/u");
  EXPECT_EQ(resolve({"a"}, "C:\\work", PathStyle::windows), "C:\\work\\a");
  // A rooted path without a drive takes the drive of the current directory.
  EXPECT_EQ(resolve({"\\top"}, "D:\\work", PathStyle::windows), "D:\\top");
  // A drive without a root continues from the current directory if the drive is the same. The next
  // case names another drive, for which no current directory is given, so it starts at that
  // drive's root.
  EXPECT_EQ(resolve({"D:x"}, "D:\\work", PathStyle::windows), "D:\\work\\x");
  EXPECT_EQ(resolve({"E:x"}, "D:\\work", PathStyle::windows), "E:\\x");
  EXPECT_EQ(resolve({"a", "C:\\b"}, "D:\\work", PathStyle::windows), "C:\\b");
}

TEST(PathRules, ComponentsAndTheirFailures) {
  EXPECT_EQ(*dirname("/a/b/c.txt", PathStyle::posix), "/a/b");
  EXPECT_EQ(*dirname("/a", PathStyle::posix), "/");
  EXPECT_EQ(*dirname("file", PathStyle::posix), ".");
  EXPECT_EQ(*dirname("C:\\a\\b", PathStyle::windows), "C:\\a");
  EXPECT_EQ(*dirname("C:\\a", PathStyle::windows), "C:\\");
  // A root has no parent, which is an error, while a bare file name above gives ".".
  EXPECT_EQ(dirname("/", PathStyle::posix).error().text, "Couldn't get the parent directory");
  EXPECT_EQ(dirname("C:\\", PathStyle::windows).error().text, "Couldn't get the parent directory");

  // Only the part after the last dot counts, and it is returned without the dot.
  EXPECT_EQ(*extname("/a/b.tar.gz", PathStyle::posix), "gz");
  EXPECT_EQ(*extname("C:\\a.b\\c.PDF", PathStyle::windows), "PDF");
  // The dot belongs to the folder, not to the last component, so there is no extension.
  EXPECT_EQ(extname("/a.b/c", PathStyle::posix).error().text, "Couldn't get the extension of the file");
  // A leading dot is part of the name and does not start an extension.
  EXPECT_EQ(extname(".bashrc", PathStyle::posix).error().text, "Couldn't get the extension of the file");
  // A backslash is a plain character under POSIX rules.
  EXPECT_EQ(*extname("a.x\\b", PathStyle::posix), "x\\b");

  EXPECT_EQ(*basename("/a/b.txt", std::nullopt, PathStyle::posix), "b.txt");
  EXPECT_EQ(*basename("/a/b.txt", std::string(".txt"), PathStyle::posix), "b");
  EXPECT_EQ(*basename("C:\\a\\b.txt", std::string(".txt"), PathStyle::windows), "b");
  EXPECT_EQ(*basename("a\\b.txt", std::nullopt, PathStyle::posix), "a\\b.txt");
  // The suffix is not removed when it is the whole name, as nothing would be left.
  EXPECT_EQ(*basename(".txt", std::string(".txt"), PathStyle::posix), ".txt");
  EXPECT_EQ(basename("/", std::nullopt, PathStyle::posix).error().text, "Couldn't get the basename");
}

// Stands in for the system's folders. Directories missing from the table give no value, which lets
// a test reach the "unknown path" error.
std::optional<std::string> fake_folder(BaseDirectory directory) {
  static const std::map<BaseDirectory, std::string> folders = {
      {BaseDirectory::home, "/home/u"},
      {BaseDirectory::data, "/home/u/.local/share"},
      {BaseDirectory::local_data, "/home/u/.local/share"},
      {BaseDirectory::config, "/home/u/.config"},
      {BaseDirectory::cache, "/home/u/.cache"},
      {BaseDirectory::download, "/home/u/Downloads"},
      {BaseDirectory::temp, "/tmp"},
  };
  const auto it = folders.find(directory);
  if (it == folders.end()) return std::nullopt;
  return it->second;
}

class PathServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Style, folders and current directory are all fixed here, so no answer depends on the host
    // system.
    harness.add(std::make_shared<PathService>(PathServiceOptions{
        .identifier = "com.example.quillbox", .style = PathStyle::posix, .folders = &fake_folder, .current_dir = [] {
          return std::string("/srv/data");
        }}));
  }
  ServiceHarness harness;
};

TEST_F(PathServiceTest, AnswersEachCommand) {
  struct Row {
    std::string command;
    nlohmann::json payload;
    nlohmann::json expected;
  };
  // The page names base directories by number. 14, 13 and 16 add the application identifier to the
  // data, config and cache folders, and 17 adds "logs" after it. An extra `path` is joined and
  // normalized, so /home/u/a/../b.txt becomes /home/u/b.txt; a null `path` counts as none.
  const Row rows[] = {
      {"resolve_directory", {{"directory", 14}}, "/home/u/.local/share/com.example.quillbox"},
      {"resolve_directory", {{"directory", 13}}, "/home/u/.config/com.example.quillbox"},
      {"resolve_directory", {{"directory", 16}}, "/home/u/.cache/com.example.quillbox"},
      {"resolve_directory", {{"directory", 17}}, "/home/u/.local/share/com.example.quillbox/logs"},
      {"resolve_directory", {{"directory", 21}, {"path", "a/../b.txt"}}, "/home/u/b.txt"},
      {"resolve_directory", {{"directory", 7}, {"path", nullptr}}, "/home/u/Downloads"},
      {"resolve", {{"paths", {"x", "../y"}}}, "/srv/data/y"},
      {"normalize", {{"path", "/a/./b/../c"}}, "/a/c"},
      {"join", {{"paths", {"a", "b", "c.txt"}}}, "a/b/c.txt"},
      {"dirname", {{"path", "/a/b"}}, "/a"},
      {"extname", {{"path", "/a/b.pdf"}}, "pdf"},
      {"basename", {{"path", "/a/b.pdf"}, {"ext", ".pdf"}}, "b"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.payload.dump());
    const auto reply = harness.call("plugin:path|" + row.command, row.payload);
    // Stops at the first failed command, as its value would have no meaning to compare.
    ASSERT_TRUE(reply.ok) << reply.error();
    EXPECT_EQ(reply.value, row.expected);
  }
}

TEST_F(PathServiceTest, RejectsBadArgumentsAndMissingFolders) {
  struct Row {
    std::string command;
    nlohmann::json payload;
    std::string error;
  };
  // Two kinds of bad directory differ here: 99 is no base directory at all and fails as an
  // argument, while 1 is a valid number whose folder `fake_folder` does not have. The last row
  // asks for a command the service does not offer, which is answered as not allowed.
  const Row rows[] = {
      {"normalize", nlohmann::json::object(),
       invalid_args("path", "normalize", "command normalize missing required key path")},
      {"join", {{"paths", "a"}}, invalid_args("paths", "join", "invalid type: string \"a\", expected a sequence")},
      {"resolve_directory",
       {{"directory", 99}},
       invalid_args("directory", "resolve_directory", "invalid value: integer `99`, expected a base directory")},
      {"resolve_directory", {{"directory", 1}}, "unknown path"},
      {"dirname", {{"path", "/"}}, "Couldn't get the parent directory"},
      {"extname", {{"path", "README"}}, "Couldn't get the extension of the file"},
      {"basename", {{"path", ""}}, "Couldn't get the basename"},
      {"exists", {{"path", "/"}}, "Command plugin:path|exists not allowed by ACL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const auto reply = harness.call("plugin:path|" + row.command, row.payload);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), row.error);
  }
}

TEST(SystemFolders, HomeAndTempExist) {
  const FolderLookup lookup = system_folder_lookup();
  // Uses the real lookup, so it needs a machine where a home folder can be found.
  auto home = resolve_base_directory(BaseDirectory::home, lookup, "id", native_path_style());
  ASSERT_TRUE(home) << home.error().text;
  EXPECT_TRUE(is_absolute(*home, native_path_style()));
  auto data = resolve_base_directory(BaseDirectory::app_data, lookup, "com.example.id", native_path_style());
  ASSERT_TRUE(data);
  // Only the end is checked, because the folder before the identifier differs between systems and
  // users.
  EXPECT_TRUE(data->ends_with("com.example.id"));
}

// The opener's scope entries ("$DOWNLOAD/*") name the same folders the page asks for by number.
TEST(ScopeVariables, NameTheFoldersThePageGetsByNumber) {
  // Returns a path made of the directory's own number, so each expected value shows which base
  // directory the variable asked for: "DOWNLOAD" must give /f/7, the number used for downloads in
  // AnswersEachCommand.
  const FolderLookup lookup = [](BaseDirectory directory) -> std::optional<std::string> {
    if (directory == BaseDirectory::video) return std::nullopt;  // a system without one
    return "/f/" + std::to_string(static_cast<int>(directory));
  };
  const auto resolve = scope_variable_resolver(lookup, "com.example.id", PathStyle::posix);
  // The APP variables append the identifier, and APPLOG also adds "logs" under the local data
  // folder. Names are matched by case, so "home" finds nothing. VIDEO is a known variable but has
  // no value because the lookup has none.
  const std::pair<const char*, std::optional<std::string>> table[] = {
      {"HOME", "/f/21"},
      {"DOWNLOAD", "/f/7"},
      {"LOCALDATA", "/f/5"},
      {"TEMPLATE", "/f/23"},
      {"APPDATA", "/f/4/com.example.id"},
      {"APPLOCALDATA", "/f/5/com.example.id"},
      {"APPCACHE", "/f/2/com.example.id"},
      {"APPCONFIG", "/f/3/com.example.id"},
      {"APPLOG", "/f/5/com.example.id/logs"},
      {"VIDEO", std::nullopt},
      {"RESOURCE", std::nullopt},  // a page's number, not a scope variable
      {"home", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [variable, folder] : table) {
    SCOPED_TRACE(variable);
    EXPECT_EQ(resolve(variable), folder);
  }
}

}  // namespace
}  // namespace quillbox::app::services
