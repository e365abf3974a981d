// SPDX-License-Identifier: MIT
// Pieces of the Win32 back end that need no display.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/host/command_line.hpp"
#include "win32/host/system_error.hpp"
#include "win32/host/system_theme.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {
namespace {

// Checks the Win32 conversions that work without opening a window: argument quoting, UTF-8 to wide
// text, error text, theme choice and the title bar attribute for a build number. The tests share
// no state and compare results with fixed values. For quoting, the system's own CommandLineToArgvW
// is the judge, and to_utf8 brings its answer back for the comparison.
TEST(CommandLine, SplitsBackIntoTheSameArguments) {
  // Backslashes need escaping only in front of a quote: once "trailing blank\" is wrapped in
  // quotes for its blank, the last backslash would escape the closing quote unless it is doubled.
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\Program Files\\Quillbox\\quillbox.exe"},
      {"quillbox.exe", "plain", "with blank", ""},
      {"quillbox.exe", "q\"uote", "\"", "trailing\\", "trailing blank\\", "a\\\\\"b", "\\\\server\\share"},
      {"quillbox.exe", "tab\there", "été-日本", "--flag=va lue"},
  };
  for (const auto& arguments : cases) {
    const std::wstring line = quote_command_line(arguments);
    SCOPED_TRACE(base::win32::to_utf8(line));
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) back.push_back(base::win32::to_utf8(split[i]));
    // The pointers and the strings share one block, so this single call frees both, and only after
    // back holds copies.
    LocalFree(split);
    // CommandLineToArgvW reads the program name without escapes, like the system does.
    EXPECT_EQ(back, arguments);
  }
}

TEST(WideText, RoundTripsUtf8) {
  for (const std::string text : {"", "Quillbox", "été", "日本語", "😀 emoji"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base::win32::to_utf8(base::win32::to_wide(text)), text);
  }
  // A fixed value catches two conversions that are wrong in matching ways, which a round trip lets
  // pass.
  EXPECT_EQ(base::win32::to_wide("é"), L"\u00e9");
}

TEST(SystemError, NamesTheCode) {
  const std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
  EXPECT_NE(text.find("(os error 2)"), std::string::npos) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size()) << text;
}

struct ThemeCase {
  const char* name;
  std::optional<std::uint32_t> apps_use_light_theme;
  bool library_prefers_dark;
  bool high_contrast;
  Theme expected;
};

TEST(ThemeFromSettings, DarkOnlyWithoutHighContrast) {
  const ThemeCase cases[] = {
      {"light apps", 1, false, false, Theme::light},
      {"dark apps", 0, false, false, Theme::dark},
      {"dark apps, high contrast", 0, false, true, Theme::light},
      {"registry wins over the library", 1, true, false, Theme::light},
      {"unreadable, library says dark", std::nullopt, true, false, Theme::dark},
      {"unreadable, library says light", std::nullopt, false, false, Theme::light},
      {"unreadable, dark, high contrast", std::nullopt, true, true, Theme::light},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // High contrast gives light whatever the rest says; otherwise the registry value decides, and
    // the library counts only for nullopt.
    EXPECT_EQ(theme_from_settings(c.apps_use_light_theme, c.library_prefers_dark, c.high_contrast), c.expected);
  }
}

TEST(DarkTitleBarAttribute, DependsOnTheBuild) {
  EXPECT_EQ(dark_title_bar_attribute(10240), std::nullopt);
  EXPECT_EQ(dark_title_bar_attribute(17762), std::nullopt);
  // The pairs 17762/17763 and 18985/18986 pin both edges: no attribute, then 19, then 20.
  EXPECT_EQ(dark_title_bar_attribute(17763), 19U);
  EXPECT_EQ(dark_title_bar_attribute(18985), 19U);
  EXPECT_EQ(dark_title_bar_attribute(18986), 20U);
  EXPECT_EQ(dark_title_bar_attribute(22631), 20U);
}

}  // namespace
}  // namespace quillbox::host::win32
