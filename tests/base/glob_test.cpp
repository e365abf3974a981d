// SPDX-License-Identifier: MIT
#include "base/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillbox::base {
namespace {

// Runs glob_match over tables of pattern, text and expected answer, then checks that it copes with
// patterns full of stars. One parameterised test body serves all the tables, which are grouped by
// topic. A pattern has to cover the whole text, so `main` refuses both `main2` and `mai`; letter
// case counts, and `*` also crosses `/` and `:`. The views in a case own nothing, so rows must
// point at storage that outlives the tests, as string literals do.
struct glob_case {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

class GlobMatch : public testing::TestWithParam<glob_case> {};

TEST_P(GlobMatch, Table) {
  const auto& c = GetParam();
  // Parameterised tests are named by index, so the message has to show which row failed.
  EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << "pattern " << c.pattern << " text " << c.text;
}

// The opener's default scope and the window label pattern.
INSTANTIATE_TEST_SUITE_P(
    ScopePatterns, GlobMatch,
    testing::Values(glob_case{"https://*", "https://example.com/a/b?c=d#e", true},
                    glob_case{"https://*", "https://", true}, glob_case{"https://*", "http://example.com", false},
                    glob_case{"https://*", "HTTPS://example.com", false},
                    glob_case{"https://*", " https://example.com", false},
                    glob_case{"http://*", "https://example.com", false},
                    glob_case{"mailto:*", "mailto:someone@example.com", true},
                    glob_case{"tel:*", "tel:+1-555-0100", true}, glob_case{"tel:*", "file:///etc/passwd", false},
                    glob_case{"main", "main", true}, glob_case{"main", "Main", false},
                    glob_case{"main", "main2", false}, glob_case{"main", "mai", false}, glob_case{"main", "", false}));

// `*` may take nothing, while `?` needs exactly one character, so `*?` refuses the empty text. For
// `a*b*c` against "abcbc" the first star takes nothing and the second takes "cb". Against "acb"
// the first star takes "c", and then no `c` is left after the `b`.
INSTANTIATE_TEST_SUITE_P(Wildcards, GlobMatch,
                         testing::Values(glob_case{"", "", true}, glob_case{"", "a", false}, glob_case{"*", "", true},
                                         glob_case{"*", "a/b:c", true}, glob_case{"**", "a/b", true},
                                         glob_case{"a*", "a", true}, glob_case{"*a", "ba", true},
                                         glob_case{"*a", "ab", false}, glob_case{"a*b*c", "a-b-c", true},
                                         glob_case{"a*b*c", "abcbc", true}, glob_case{"a*b*c", "acb", false},
                                         glob_case{"*/x/*", "/a/b/x/y", true}, glob_case{"?", "a", true},
                                         glob_case{"?", "", false}, glob_case{"?", "ab", false},
                                         glob_case{"??", "a/", true}, glob_case{"a?c", "a:c", true},
                                         glob_case{"*?", "", false}, glob_case{"*?", "x", true}));

// A `]` directly after `[` or `[!` is a member of the class, not its end, and both `!` and `^`
// negate. A `-` in first or last place stands for itself, and so does an escaped one: `[a\-z]`
// holds just a, - and z, which is why "b" is refused. A reversed range such as `[z-a]` holds
// nothing. `*` and `?` lose their special meaning inside a class, and a class needs a character to
// match, so the empty text fails.
INSTANTIATE_TEST_SUITE_P(
    Classes, GlobMatch,
    testing::Values(glob_case{"[abc]", "b", true}, glob_case{"[abc]", "d", false}, glob_case{"[abc]", "", false},
                    glob_case{"[abc]", "ab", false}, glob_case{"[a-z]x", "qx", true}, glob_case{"[a-z]x", "Qx", false},
                    glob_case{"[!a-z]", "Q", true}, glob_case{"[!a-z]", "q", false}, glob_case{"[^a-z]", "Q", true},
                    glob_case{"[^a-z]", "q", false}, glob_case{"[]]", "]", true}, glob_case{"[!]]", "]", false},
                    glob_case{"[!]]", "x", true}, glob_case{"[a-]", "-", true}, glob_case{"[-a]", "-", true},
                    glob_case{"[z-a]", "m", false}, glob_case{"[\\]]", "]", true}, glob_case{"[a\\-z]", "-", true},
                    glob_case{"[a\\-z]", "b", false}, glob_case{"[*]", "*", true}, glob_case{"[*]", "a", false},
                    glob_case{"[?]", "?", true}, glob_case{"[0-9][0-9]", "42", true}));

// The C++ literals double their backslashes: "\\*" is the pattern `\*`. In `[]` the `]` counts as
// the first member, so the class is never closed and the pattern matches the text "[]" literally.
INSTANTIATE_TEST_SUITE_P(Escapes, GlobMatch,
                         testing::Values(glob_case{"\\*", "*", true}, glob_case{"\\*", "a", false},
                                         glob_case{"\\?", "?", true}, glob_case{"\\?", "a", false},
                                         glob_case{"\\[a]", "[a]", true}, glob_case{"\\\\", "\\", true},
                                         glob_case{"a\\", "a\\", true},  // a trailing lone backslash stands for itself
                                         glob_case{"[ab", "[ab", true},  // an unclosed class is literal text
                                         glob_case{"[ab", "a", false}, glob_case{"[]", "[]", true}));

// "?" and classes take one whole UTF-8 character, not one byte.
INSTANTIATE_TEST_SUITE_P(Utf8, GlobMatch,
                         testing::Values(glob_case{"?", "\xC3\xA9", true},  // é
                                         glob_case{"??", "\xC3\xA9", false}, glob_case{"caf?", "caf\xC3\xA9", true},
                                         glob_case{"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // [à-ÿ] holds é
                                         glob_case{"[!\xC3\xA9]", "\xC3\xA8", true},
                                         glob_case{"?", "\xF0\x9F\x98\x80", true},  // one emoji
                                         glob_case{"?", "\xFF", true},              // an invalid byte is one character
                                         glob_case{"??", "\xC3", false}, glob_case{"\xC3", "\xC3\xA9", false},
                                         glob_case{"\xFF", "\xFF", true}, glob_case{"\xFF", "\xFE", false}));

// There is no timer here: a matcher that backtracks too much shows up as a test that does not
// finish.
TEST(GlobMatchCost, ManyStarsAgainstLongMismatchFinishes) {
  // With naive backtracking this pattern takes exponential time against a near miss.
  const std::string pattern = std::string(40, '*').insert(0, "a") + "a*a*a*a*a*a*a*a*a*a*a*b";
  std::string pattern2;
  // This builds thirty `a*` pairs and a final `b`. Against 5000 times `a` everything but the `b`
  // can match, in a vast number of ways.
  for (int i = 0; i < 30; ++i) pattern2 += "a*";
  pattern2 += "b";
  const std::string text(5000, 'a');
  EXPECT_FALSE(glob_match(pattern, text));
  EXPECT_FALSE(glob_match(pattern2, text));
  // One `b` at the end of the text turns the answer round, so the two refusals above come from the
  // missing letter and not from a matcher that gives up on long input.
  EXPECT_TRUE(glob_match(pattern2, text + "b"));
}

}  // namespace
}  // namespace quillbox::base
