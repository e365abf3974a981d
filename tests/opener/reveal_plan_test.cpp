// SPDX-License-Identifier: MIT
#include "opener/reveal_plan.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillbox::opener {
namespace {

// Feeds a table of paths to detail::strip_extended_length_prefix and compares each result with the
// expected text. The prefix goes only from a path with a drive letter and a root backslash whose
// parts would still name the same file without it. Dot parts, doubled or trailing separators, and
// names ending in a dot or space come back unchanged.
TEST(ExtendedLengthPrefixTest, DropsThePrefixOnlyWhenTheShortFormNamesTheSameFile) {
  // These two names sit on either side of the limit: 255 characters still lose the prefix, 256
  // keep it.
  const std::string long_name(255, 'n');
  const std::string too_long(256, 'n');
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"\\\\?\\C:\\Users\\me\\file.txt", "C:\\Users\\me\\file.txt"},
      {"\\\\?\\d:\\", "d:\\"},
      {"\\\\?\\C:\\" + long_name, "C:\\" + long_name},
      {"\\\\?\\C:\\" + too_long, "\\\\?\\C:\\" + too_long},
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
      {"\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\.\\b"},
      {"\\\\?\\C:\\trailing dot.", "\\\\?\\C:\\trailing dot."},
      {"\\\\?\\C:\\trailing space ", "\\\\?\\C:\\trailing space "},
      {"\\\\?\\C:\\con|sole", "\\\\?\\C:\\con|sole"},
      {"\\\\?\\C:\\a\\\\b", "\\\\?\\C:\\a\\\\b"},
      {"\\\\?\\C:\\dir\\", "\\\\?\\C:\\dir\\"},
      {"\\\\?\\UNC\\server\\share\\f", "\\\\?\\UNC\\server\\share\\f"},
      {"\\\\?\\C:relative", "\\\\?\\C:relative"},
      {"C:\\plain", "C:\\plain"},
      {"/usr/share", "/usr/share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size() > 80 ? c.input.substr(0, 80) + "..." : c.input);
    EXPECT_EQ(detail::strip_extended_length_prefix(c.input), c.expected);
  }
}

}  // namespace
}  // namespace quillbox::opener
