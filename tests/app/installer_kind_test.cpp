// SPDX-License-Identifier: MIT
#include "app/installer_kind.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/build_settings.hpp"

namespace quillbox::app {
namespace {

// Marker texts are put together at run time, so that this test's own image holds the
// marker's head only where the library put it.
std::string marker_head() { return std::string(installer_marker_prefix) + std::string(installer_marker_separator); }
// Appends the code unchecked, so the tests can also build markers whose code has the wrong length
// or case.
std::string with_code(std::string_view code) { return marker_head() + std::string(code); }

// The marker is a 19-character prefix, a 5-character separator and a 3-character code, so 19 + 5 =
// 24 is where the code starts and 27 is the whole length.
TEST(InstallerMarker, IsTwentySevenBytesWithTheBuildCode) {
  const std::string marker = installer_marker();
  EXPECT_EQ(marker.size(), 27u);
  EXPECT_EQ(installer_marker_prefix.size(), 19u);
  EXPECT_EQ(installer_marker_prefix, "__QUILLBOX_BUNDLE__");
  EXPECT_EQ(marker.substr(0, 24), marker_head());
  // A build without a recorded kind still fills the code field, with three underscores, so the
  // marker keeps its 27 bytes.
  const std::string_view code = build_settings::installer_kind.empty() ? "___" : build_settings::installer_kind;
  EXPECT_EQ(marker.substr(24), code);
  EXPECT_EQ(installer_kind(), parse_installer_marker(marker));
}

// Holds only for builds whose setting is empty; other builds skip it instead of failing.
TEST(InstallerMarker, EmptyBuildSettingReportsNone) {
  if (!build_settings::installer_kind.empty()) GTEST_SKIP() << "this build records an installer kind";
  EXPECT_EQ(installer_kind(), update::BundleType::none);
}

// A packaging step can patch the marker only if it stands in the image once, in one piece.
TEST(InstallerMarker, StandsOnceInTheExecutable) {
  std::string path = QUILLBOX_TEST_EXECUTABLE;
#ifdef _WIN32
  // Under Wine the cross-build tree's Unix path is reached through drive Z:.
  if (path.starts_with('/')) path = "Z:" + path;
#endif
  std::ifstream file(path, std::ios::binary);
  // Must stop here on failure: on an unopened file tellg returns -1, which would turn into a huge
  // string size below.
  ASSERT_TRUE(file) << path;
  file.seekg(0, std::ios::end);
  std::string image(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(image.data(), static_cast<std::streamsize>(image.size()));
  const std::string head = marker_head();
  const auto at = image.find(head);
  ASSERT_NE(at, std::string::npos);
  // Searching from at + 1 finds a second copy even if it overlapped the first.
  EXPECT_EQ(image.find(head, at + 1), std::string::npos);
  EXPECT_EQ(image.substr(at, 27), installer_marker());
}

struct MarkerCase {
  std::string marker;
  update::BundleType kind;
};

// The last two rows are also 27 characters long and end in a valid code, so only the wrong
// separator or the wrong prefix can account for their rejection.
TEST(InstallerMarker, ParsesEveryCodeAndRejectsTheRest) {
  const MarkerCase table[] = {
      {with_code("DEB"), update::BundleType::deb},
      {with_code("RPM"), update::BundleType::rpm},
      {with_code("APP"), update::BundleType::appimage},
      {with_code("MSI"), update::BundleType::msi},
      {with_code("NSS"), update::BundleType::nsis},
      {with_code("XYZ"), update::BundleType::none},
      {with_code("___"), update::BundleType::none},
      {with_code("nss"), update::BundleType::none},
      {with_code("NSSX"), update::BundleType::none},
      {with_code("NS"), update::BundleType::none},
      {"", update::BundleType::none},
      {std::string(installer_marker_prefix) + "_VAR-NSS", update::BundleType::none},
      {"__OTHERSHELL_BUNDLE" + std::string(installer_marker_separator) + "NSS", update::BundleType::none},
  };
  for (const MarkerCase& row : table) {
    SCOPED_TRACE(row.marker);
    EXPECT_EQ(parse_installer_marker(row.marker), row.kind);
  }
}

// The word is not simply the code in lower case: APP gives "appimage" and NSS gives "nsis".
TEST(InstallerMarker, NamesTheBundleTypeOfItsCode) {
  const std::pair<const char*, std::string_view> table[] = {
      {"DEB", "deb"}, {"RPM", "rpm"}, {"APP", "appimage"}, {"MSI", "msi"}, {"NSS", "nsis"},
  };
  for (const auto& [code, name] : table)
    EXPECT_EQ(update::bundle_type_word(parse_installer_marker(with_code(code))), name);
}

}  // namespace
}  // namespace quillbox::app
