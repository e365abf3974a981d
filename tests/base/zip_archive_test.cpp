// SPDX-License-Identifier: MIT
#include "base/zip_archive.hpp"
#include "byte_view.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillbox::base {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

using test::bytes_of;

class ZipArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    // By test name: each test runs in a process of its own, started in parallel, and under the
    // address sanitizer two of them can share a seed and a fixture address.
    m_dir = fs::temp_directory_path() /
            ("quillbox-zip-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "target");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  // One ZIP per entry of `archives`, each holding exactly the names in it (content "payload of " and
  // the name), written by Python's zipfile, which stores names verbatim, unlike the zip tool, which
  // cleans them. One interpreter start for all of them.
  std::vector<std::string> crafted_each(const std::vector<std::vector<std::string>>& archives, bool stored = false) {
    // Debian's interpreter directly: a version-manager shim in PATH can add seconds per start.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string method = stored ? "zipfile.ZIP_STORED" : "zipfile.ZIP_DEFLATED";
    std::string command = python +
                          " -c \"import zipfile,sys\nfor i,names in enumerate(sys.argv[2:]):\n"
                          " z=zipfile.ZipFile('%s/%d.zip' % (sys.argv[1], i),'w'," +
                          method +
                          ")\n"
                          " [z.writestr(n, 'payload of ' + n) for n in names.split('|')]\n z.close()\" '" +
                          m_dir.string() + "'";
    for (const auto& names : archives) {
      std::string joined;
      for (const auto& name : names) joined += (joined.empty() ? "" : "|") + name;
      command += " '" + joined + "'";  // no test name holds a quote or a bar
    }
    run(command);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < archives.size(); ++i) out.push_back(read_file(m_dir / (std::to_string(i) + ".zip")));
    return out;
  }
  std::string crafted(const std::vector<std::string>& names, bool stored = false) {
    return crafted_each({names}, stored).at(0);
  }

  fs::path m_dir;
};

TEST_F(ZipArchiveTest, ExtractsAnArchiveMadeByTheZipTool) {
  std::string binary(100000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 31) % 256);
  write_file(m_dir / "src/app.msi", binary);
  write_file(m_dir / "src/readme.txt", "read me\n");
  write_file(m_dir / "src/docs/notes/deep.txt", "deep\n");
  fs::create_directories(m_dir / "src/empty");
  run("cd '" + (m_dir / "src").string() + "' && zip -q -r ../made.zip app.msi readme.txt docs empty");

  const std::string data = read_file(m_dir / "made.zip");
  auto archive = ZipArchive::open(bytes_of(data));
  ASSERT_TRUE(archive.has_value()) << archive.error().text;
  std::vector<std::string> names;
  for (const auto& entry : archive->entries()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"app.msi", "readme.txt", "docs/", "docs/notes/", "docs/notes/deep.txt",
                                             "empty/"}));
  EXPECT_EQ(archive->entries()[0].size, binary.size());
  EXPECT_TRUE(archive->entries()[2].is_directory);

  const fs::path target = m_dir / "target";
  ASSERT_TRUE(archive->extract_all(target).has_value());
  EXPECT_EQ(read_file(target / "app.msi"), binary);
  EXPECT_EQ(read_file(target / "readme.txt"), "read me\n");
  EXPECT_EQ(read_file(target / "docs/notes/deep.txt"), "deep\n");
  EXPECT_TRUE(fs::is_directory(target / "empty"));
}

TEST_F(ZipArchiveTest, RefusesEntriesLeavingTheFolderAndWritesNothing) {
  const std::vector<std::string> bad_names = {
      "../evil.txt",      "/abs/evil.txt",      "\\abs\\evil.txt",       "C:/evil.txt",   "C:evil.txt",
      "..\\evil.txt",     "sub/../../evil.txt", "sub\\..\\..\\evil.txt", "./../evil.txt", "sub/..",
      "sub/ ../evil.txt", "...\\evil.txt",      "file.txt:stream",       "CON",           "sub/nul.txt",
  };
  std::vector<std::vector<std::string>> archives;
  for (const auto& bad : bad_names) archives.push_back({"ok.txt", bad});
  const auto datas = crafted_each(archives);
  for (std::size_t i = 0; i < bad_names.size(); ++i) {
    const auto& bad = bad_names[i];
    SCOPED_TRACE(bad);
    fs::remove_all(m_dir / "target");
    fs::create_directories(m_dir / "target" / "inner");
    const std::string& data = datas[i];
    auto archive = ZipArchive::open(bytes_of(data));
    ASSERT_TRUE(archive.has_value()) << archive.error().text;
    const auto extracted = archive->extract_all(m_dir / "target" / "inner");
    ASSERT_FALSE(extracted.has_value());
    EXPECT_NE(extracted.error().text.find("refusing archive entry"), std::string::npos) << extracted.error().text;
    EXPECT_TRUE(fs::is_empty(m_dir / "target" / "inner"));
    EXPECT_FALSE(fs::exists(m_dir / "target" / "evil.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
  }
}

TEST_F(ZipArchiveTest, HarmlessOddNamesStayInside) {
  const std::string data = crafted({"a\\b.txt", "./c.txt", "d//e.txt", "..x/f.txt", "g..txt"});
  auto archive = ZipArchive::open(bytes_of(data));
  ASSERT_TRUE(archive.has_value());
  const fs::path target = m_dir / "target";
  ASSERT_TRUE(archive->extract_all(target).has_value());
  EXPECT_EQ(read_file(target / "a/b.txt"), "payload of a\\b.txt");
  EXPECT_EQ(read_file(target / "c.txt"), "payload of ./c.txt");
  EXPECT_EQ(read_file(target / "d/e.txt"), "payload of d//e.txt");
  EXPECT_EQ(read_file(target / "..x/f.txt"), "payload of ..x/f.txt");
  EXPECT_EQ(read_file(target / "g..txt"), "payload of g..txt");
}

TEST_F(ZipArchiveTest, ReportsTheLibraryMessageForBrokenArchives) {
  const std::string not_zip = "MZ this is not an archive at all";
  auto opened = ZipArchive::open(bytes_of(not_zip));
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().text, "Not a zip archive");

  // A stored entry with one payload byte changed: the CRC check fails while extracting.
  std::string data = crafted({"setup.exe"}, true);
  const auto at = data.find("payload of setup.exe");
  ASSERT_NE(at, std::string::npos);
  data[at] = 'P';
  auto archive = ZipArchive::open(bytes_of(data));
  ASSERT_TRUE(archive.has_value()) << archive.error().text;
  const auto extracted = archive->extract_all(m_dir / "target");
  ASSERT_FALSE(extracted.has_value());
  EXPECT_EQ(extracted.error().text, "CRC error");

  const std::string cut = crafted({"a.txt", "b.txt"}).substr(0, 40);
  EXPECT_FALSE(ZipArchive::open(bytes_of(cut)).has_value());
}

}  // namespace
}  // namespace quillbox::base
