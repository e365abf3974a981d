// SPDX-License-Identifier: MIT
#include "app/installer_kind.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/build_settings.hpp"

namespace quillbox::app {
namespace {

TEST(InstallerMarker, IsTwentySevenBytesWithTheBuildCode) {
  const std::string marker = installer_marker();
  EXPECT_EQ(marker.size(), 27u);
  EXPECT_EQ(installer_marker_prefix.size(), 19u);
  EXPECT_EQ(marker.substr(0, 24), "__QUILLBOX_BUNDLE___VAR_");
  const std::string_view code = build_settings::installer_kind.empty() ? "___" : build_settings::installer_kind;
  EXPECT_EQ(marker.substr(24), code);
  EXPECT_EQ(installer_kind(), parse_installer_marker(marker));
}

TEST(InstallerMarker, EmptyBuildSettingReportsNone) {
  if (!build_settings::installer_kind.empty()) GTEST_SKIP() << "this build records an installer kind";
  EXPECT_EQ(installer_kind(), std::nullopt);
}

// A packaging step can patch the marker only if it stands in the image once, in one piece.
TEST(InstallerMarker, StandsOnceInTheExecutable) {
  std::ifstream file(QUILLBOX_TEST_EXECUTABLE, std::ios::binary);
  ASSERT_TRUE(file) << QUILLBOX_TEST_EXECUTABLE;
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string head = "__QUILLBOX_BUNDLE___VAR_";
  const auto at = image.find(head);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(image.find(head, at + 1), std::string::npos);
  EXPECT_EQ(image.substr(at, 27), installer_marker());
}

struct MarkerCase {
  const char* marker;
  std::optional<InstallerKind> kind;
};

TEST(InstallerMarker, ParsesEveryCodeAndRejectsTheRest) {
  const MarkerCase table[] = {
      {"__QUILLBOX_BUNDLE___VAR_DEB", InstallerKind::deb},
      {"__QUILLBOX_BUNDLE___VAR_RPM", InstallerKind::rpm},
      {"__QUILLBOX_BUNDLE___VAR_APP", InstallerKind::appimage},
      {"__QUILLBOX_BUNDLE___VAR_MSI", InstallerKind::msi},
      {"__QUILLBOX_BUNDLE___VAR_NSS", InstallerKind::nsis},
      {"__QUILLBOX_BUNDLE___VAR_XYZ", std::nullopt},
      {"__QUILLBOX_BUNDLE___VAR____", std::nullopt},
      {"__QUILLBOX_BUNDLE___VAR_nss", std::nullopt},
      {"__QUILLBOX_BUNDLE___VAR_NSSX", std::nullopt},
      {"__QUILLBOX_BUNDLE___VAR_NS", std::nullopt},
      {"", std::nullopt},
      {"__QUILLBOX_BUNDLE___VAR-NSS", std::nullopt},
      {"__OTHERSHELL_BUNDLE_VAR_NSS", std::nullopt},
  };
  for (const MarkerCase& row : table) {
    SCOPED_TRACE(row.marker);
    EXPECT_EQ(parse_installer_marker(row.marker), row.kind);
  }
}

TEST(InstallerMarker, BundleTypeNames) {
  const std::pair<InstallerKind, std::string_view> table[] = {
      {InstallerKind::deb, "deb"},   {InstallerKind::rpm, "rpm"},   {InstallerKind::appimage, "appimage"},
      {InstallerKind::msi, "msi"},   {InstallerKind::nsis, "nsis"},
  };
  for (const auto& [kind, name] : table) EXPECT_EQ(bundle_type_name(kind), name);
  EXPECT_EQ(bundle_type_name(*parse_installer_marker("__QUILLBOX_BUNDLE___VAR_NSS")), "nsis");
}

}  // namespace
}  // namespace quillbox::app
