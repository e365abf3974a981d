// SPDX-License-Identifier: MIT
#include "gtk/host/desktop_theme.hpp"

#include <string>

#include <gtest/gtest.h>

namespace quillbox::host::detail {
namespace {

// Checks theme_from_desktop() against a table: the dark preference alone gives dark, and without
// it the name must end in "-dark" in either case, so "Yaru-Dark" is dark but "darkness" is light.
struct ThemeCase {
  bool prefer_dark;
  const char* theme_name;
  Theme expected;
};

TEST(ThemeFromDesktop, DarkPreferenceOrDarkThemeName) {
  const ThemeCase cases[] = {
      {false, "Adwaita", Theme::light},  {false, "Adwaita-dark", Theme::dark},
      {false, "Yaru-Dark", Theme::dark}, {false, "darkness", Theme::light},
      {false, "-dark", Theme::dark},     {false, "", Theme::light},
      {true, "Adwaita", Theme::dark},    {true, "", Theme::dark},
  };
  for (const auto& c : cases) {
    // Names the failing row, since the rows share one EXPECT line.
    SCOPED_TRACE(std::string(c.theme_name) + (c.prefer_dark ? " prefer-dark" : ""));
    EXPECT_EQ(theme_from_desktop(c.prefer_dark, c.theme_name), c.expected);
  }
}

}  // namespace
}  // namespace quillbox::host::detail
