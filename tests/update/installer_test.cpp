// SPDX-License-Identifier: MIT
#include "base/utf8.hpp"
#include "update/installer.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "update_test_fakes.hpp"
#include "../base/byte_view.hpp"

namespace quillbox::update {
namespace {

// A ZIP archive with stored (uncompressed) entries, written by hand so that the test needs no tool.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Bitwise CRC-32 as ZIP uses it: start with all bits set, take in each byte from its lowest bit,
  // invert at the end. A wrong checksum could get the archive refused for a reason the test does
  // not mean.
  auto crc32 = [](const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
      crc ^= c;
      // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
      // polynomial is mixed in only when a one bit is shifted out.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  // ZIP numbers are little-endian. Writing byte by byte gives that order on any host.
  auto put16 = [](std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  // The low half goes first, so 0x04034b50 is written as the bytes 50 4B 03 04, which are "PK"
  // followed by 3 and 4.
  auto put32 = [&](std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  auto put16s = [&](std::string& out, std::initializer_list<unsigned> values) {
    for (unsigned v : values) put16(out, v);
  };
  auto put32s = [&](std::string& out, std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t v : values) put32(out, v);
  };
  std::string zip;
  // The central directory repeats each entry's details and must follow all the entries, so it is
  // collected apart and appended after the loop.
  std::string central;
  for (const auto& [name, data] : entries) {
    // Taken before the local header is written, since the central record must point at that
    // header. With readme.txt holding "hi" first, the second entry starts at 30 + 10 + 2 = 42.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto name_size = static_cast<unsigned>(name.size());
    put32(zip, 0x04034b50);
    // Version needed, flags, method, time and date. Method 0 means stored, and the date 0x21 is 1
    // January 1980, the earliest that the format can express.
    put16s(zip, {20, 0, 0, 0, 0x21});
    // Compressed and plain size are equal because the data is stored as it is.
    put32s(zip, {crc, size, size});
    put16s(zip, {name_size, 0});
    zip += name;
    zip += data;
    put32(central, 0x02014b50);
    put16s(central, {20, 20, 0, 0, 0});
    put16(central, 0x21);
    put32s(central, {crc, size, size});
    put16s(central, {name_size, 0, 0, 0, 0});
    put32s(central, {0, offset});
    central += name;
  }
  // The end record needs the place where the directory starts, so this is read before the
  // directory is appended.
  const auto central_offset = static_cast<std::uint32_t>(zip.size());
  zip += central;
  put32(zip, 0x06054b50);
  put16s(zip, {0, 0});
  const auto count = static_cast<unsigned>(entries.size());
  // The count appears twice: entries on this disk and entries in total, which agree for an archive
  // in one piece.
  put16s(zip, {count, count});
  put32s(zip, {static_cast<std::uint32_t>(central.size()), central_offset});
  put16(zip, 0);
  return zip;
}

using test::bytes_of;

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line endings, so the comparison covers the exact
  // bytes.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp = std::filesystem::temp_directory_path() /
           ("quillbox-installer-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An aborted run may have left this folder behind, and leftovers would upset the counts of
    // folders().
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
  }
  void TearDown() override { std::filesystem::remove_all(temp); }

  // Counts the direct entries of temp, files as well as folders, so 0 means that nothing at all
  // was left behind.
  std::size_t folders() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(temp), std::filesystem::directory_iterator()));
  }

  UpdateInfo update() const {
    UpdateInfo info{.version = "2.0.0",
                    .current_version = "1.0.1",
                    .date = std::nullopt,
                    .notes = std::nullopt,
                    .target = "windows",
                    .download_url = testing::url("https://updates.example/p"),
                    .signature = "",
                    .raw_json = nullptr,
                    .settings = {}};
    info.settings.product_name = "Quillbox";
    // The first argument is the running program itself. Only the ones after it are passed on to
    // the relaunched app, and the path with a space tests the quoting.
    info.settings.process_args = {"C:\\Quillbox\\quillbox.exe", "--open", "C:\\My Files\\a.pdf"};
    return info;
  }

  std::filesystem::path temp;
};

TEST(PackageFormat, ByFirstBytes) {
  struct Case {
    std::string bytes;
    std::optional<PackageFormat> format;
  };
  // The near misses matter as much as the hits: three bytes of a ZIP mark or seven of the eight
  // MSI bytes are not enough, while the two letters MZ suffice.
  const Case cases[] = {
      {std::string("PK\x03\x04rest", 8), PackageFormat::zip},
      {std::string("PK\x05\x06", 4), PackageFormat::zip},
      {std::string("PK\x07\x08", 4), PackageFormat::zip},
      {std::string("PK00PK\x03\x04", 8), PackageFormat::zip},
      {std::string("PK\x03", 3), std::nullopt},
      {"MZ", PackageFormat::nsis},
      {"MZ\x90", PackageFormat::nsis},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), PackageFormat::msi},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
      {"#!/bin/sh", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(detect_package_format(bytes_of(c.bytes)), c.format);
  }
}

TEST_F(InstallerTest, WritesNsisInstaller) {
  const std::string package = "MZ fake installer";
  const auto prepared = prepare_installer(update(), bytes_of(package), temp);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
  EXPECT_EQ(prepared->kind, InstallerKind::nsis);
  EXPECT_EQ(prepared->folder.parent_path(), temp);
  const std::string folder = prepared->folder.filename().string();
  // The prefix is 23 characters long and six more follow. This must stop the test on failure,
  // because the substr below counts back six from the end.
  ASSERT_EQ(folder.size(), std::string("Quillbox-2.0.0-updater-").size() + 6);
  EXPECT_EQ(folder.rfind("Quillbox-2.0.0-updater-", 0), 0u);
  // The cast is needed because isalnum is undefined for negative char values.
  for (char c : folder.substr(folder.size() - 6)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(prepared->installer, prepared->folder / "Quillbox-2.0.0-installer.exe");
  EXPECT_EQ(read_file(prepared->installer), package);

  const auto launch = installer_launch(update(), *prepared, std::string("C:\\Windows"));
  EXPECT_EQ(launch.file, base::path_utf8(prepared->installer));
  // The program's own path is dropped, --open needs no quotes, and the path with a space gets
  // them.
  EXPECT_EQ(launch.parameters, "/P /R /UPDATE /ARGS --open \"C:\\My Files\\a.pdf\"");
}

TEST_F(InstallerTest, WritesMsiPackage) {
  const std::string package = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi body";
  const auto prepared = prepare_installer(update(), bytes_of(package), temp);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
  EXPECT_EQ(prepared->kind, InstallerKind::msi);
  EXPECT_EQ(prepared->installer.filename(), "Quillbox-2.0.0-installer.msi");
  EXPECT_EQ(read_file(prepared->installer), package);

  const auto launch = installer_launch(update(), *prepared, std::nullopt);
  // No Windows folder is given here, so msiexec is named without a path.
  EXPECT_EQ(launch.file, "msiexec.exe");
  // The app's arguments sit inside a quoted property, so their own quotes are doubled. The three
  // quotes at the end are one doubled inner quote and the one that closes the property.
  EXPECT_EQ(launch.parameters, "/i \"" + base::path_utf8(prepared->installer) +
                                   "\" /passive /promptrestart AUTOLAUNCHAPP=True "
                                   "LAUNCHAPPARGS=\"--open \"\"C:\\My Files\\a.pdf\"\"\"");
}

TEST_F(InstallerTest, RefusesUnknownFormatWithoutLeavingAFolder) {
  const auto prepared = prepare_installer(update(), bytes_of("#!/bin/sh"), temp);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().text(), "invalid updater binary format");
  EXPECT_EQ(folders(), 0u);
}

TEST_F(InstallerTest, ZipArchives) {
  // Exactly one of installer and error is set in each case, and the loop takes its branch from
  // installer.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* installer;  // file name chosen, or nullptr
    const char* error;
  };
  // The search looks only at the top level of the archive and compares extensions with their case,
  // so setup.EXE and sub/setup.exe are both passed over.
  const Case cases[] = {
      {"msi beside a readme", {{"readme.txt", "hi"}, {"app.msi", "msi"}}, "app.msi", nullptr},
      {"exe", {{"setup.exe", "MZ"}}, "setup.exe", nullptr},
      {"upper-case extension only",
       {{"setup.EXE", "MZ"}},
       nullptr,
       "binary for the current target not found in the archive"},
      {"installer only in a subfolder",
       {{"sub/setup.exe", "MZ"}},
       nullptr,
       "binary for the current target not found in the archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = make_zip(c.entries);
    const auto prepared = prepare_installer(update(), bytes_of(zip), temp);
    if (c.installer != nullptr) {
      ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
      EXPECT_EQ(prepared->installer.filename(), c.installer);
      // Inside an archive the extension decides the kind: app.msi holds just the text "msi",
      // without the MSI first bytes.
      EXPECT_EQ(prepared->kind, std::string(c.installer).ends_with(".msi") ? InstallerKind::msi : InstallerKind::nsis);
      // On success the folder stays for the caller to use. It is removed here so that the count
      // below is 0 and the next case starts with an empty temp.
      std::filesystem::remove_all(prepared->folder);
    } else {
      ASSERT_FALSE(prepared.has_value());
      EXPECT_EQ(prepared.error().text(), c.error);
    }
    EXPECT_EQ(folders(), 0u);
  }
}

TEST_F(InstallerTest, ArchiveEntryLeavingTheFolderIsRefused) {
  const std::string absolute = (temp / "escape.exe").string();
  // Both separators and drive forms are tried on every system, even where a backslash is an
  // ordinary character in a name. In sub/../../escape.exe the first .. only undoes sub and the
  // second one leaves the folder.
  const std::string names[] = {
      "../escape.exe",
      "..\\escape.exe",
      "sub/../../escape.exe",
      "sub\\..\\..\\escape.exe",
      absolute,
      "\\escape.exe",
      "C:/escape.exe",
      "C:\\escape.exe",
      "C:escape.exe",
      "\\\\server\\share\\escape.exe",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A harmless installer first, so only the bad entry can make the hand-off fail.
    const std::string zip = make_zip({{"setup.exe", "MZ"}, {name, "MZ"}});
    const auto prepared = prepare_installer(update(), bytes_of(zip), temp);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error().kind(), UpdateErrorKind::archive);
    // The good setup.exe must go too: one bad entry discards the whole unpacked folder.
    EXPECT_EQ(folders(), 0u);
    EXPECT_FALSE(std::filesystem::exists(temp.parent_path() / "escape.exe"));
    // The unpack folder would be a direct child of temp, so ../escape.exe would land here, as
    // would the absolute name.
    EXPECT_FALSE(std::filesystem::exists(temp / "escape.exe"));
    // Where drives do not exist, C:escape.exe is a plain relative name and could turn up in the
    // current folder.
    EXPECT_FALSE(std::filesystem::exists("C:escape.exe"));
  }
}

TEST_F(InstallerTest, BrokenArchiveIsAnArchiveError) {
  // The first four bytes pass as a ZIP, so the failure comes from reading the archive and not from
  // the format check.
  const std::string zip = std::string("PK\x03\x04", 4) + "garbage";
  const auto prepared = prepare_installer(update(), bytes_of(zip), temp);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().kind(), UpdateErrorKind::archive);
  EXPECT_EQ(folders(), 0u);
}

#ifndef _WIN32
TEST_F(InstallerTest, InstallIsNotSupportedOnThisSystem) {
  int hooks = 0;
  UpdateInfo info = update();
  info.settings.exit_hook = [&] { ++hooks; };
  const auto installed = install(info, bytes_of("MZ installer"));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().text(), "Failed to install package");
  // The exit hook must not run when nothing was installed.
  EXPECT_EQ(hooks, 0);
}
#endif

}  // namespace
}  // namespace quillbox::update
