// SPDX-License-Identifier: MIT
#include "base/semver.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <string_view>
#include <vector>

namespace quillbox::base {
namespace {

// Checks strict parsing, printing and ordering of semantic versions. Valid texts must come back
// unchanged from to_string, and refused ones must give an exact message naming the part at fault.
// Ordering is checked through chains of ascending versions, in which position alone says how any
// two compare, and then through the greater-than test that decides whether a release is newer.
// Build metadata takes part in both ordering and equality here, although SemVer 2.0 ignores it for
// precedence.
struct valid_case {
  std::string_view text;
  std::uint64_t major, minor, patch;
  // Held without the leading "-", as `build` is without its "+"; empty when the text has no such
  // part.
  std::string_view pre;
  std::string_view build;
};

TEST(SemVerParse, ValidVersionsRoundTrip) {
  const valid_case cases[] = {
      {"0.0.0", 0, 0, 0, "", ""},
      {"1.0.1", 1, 0, 1, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"2.0.0-rc.1+7", 2, 0, 0, "rc.1", "7"},
      {"1.0.0-alpha", 1, 0, 0, "alpha", ""},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
      {"1.0.0-x.7.z.92", 1, 0, 0, "x.7.z.92", ""},
      {"1.0.0-x-y-z.--", 1, 0, 0, "x-y-z.--", ""},
      {"1.0.0-0A", 1, 0, 0, "0A", ""},  // alphanumeric, so the leading zero is fine
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
      {"1.0.0+001.0099", 1, 0, 0, "", "001.0099"},  // build metadata may keep leading zeros
      {"1.0.0+-", 1, 0, 0, "", "-"},
      {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = SemVer::parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().text;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
    // Nothing is normalised on the way, so even the leading zeros of "001.0099" in build metadata
    // are printed again.
    EXPECT_EQ(v->to_string(), c.text);
  }
}

struct invalid_case {
  std::string_view text;
  std::string_view message;
};

// The number limit is exact: 18446744073709551615, which is 2^64 - 1, is valid and one more is
// refused. An empty part is reported where it occurs, so "1.2.3-+b" blames the pre-release
// although build metadata follows. A byte outside ASCII is shown as hex, and only the first byte
// of the character is named.
TEST(SemVerParse, RejectsNonStrictText) {
  const invalid_case cases[] = {
      {"", "empty string, expected a semver version"},
      {"1.2", "unexpected end of input while parsing patch version number"},
      {"1", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-a.01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a.", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3-+b", "empty identifier segment in pre-release identifier"},
      {"1.2.3+a..b", "empty identifier segment in build metadata"},
      {"1.2.3-a_b", "unexpected character '_' in pre-release identifier"},
      {"1.2.3+a+b", "unexpected character '+' in build metadata"},
      {"1.2.3-\xC3\xA9", "unexpected character byte 0xc3 in pre-release identifier"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1,2.3", "unexpected character ',' after major version number"},
      {"1.2,3", "unexpected character ',' after minor version number"},
      {"1.-2.3", "unexpected character '-' while parsing minor version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds the 64-bit range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = SemVer::parse(c.text);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().text, c.message);
  }
}

// For texts that should be valid. A bad one is recorded as a failure and replaced by a default
// version, so the comparisons around it still run.
SemVer v(std::string_view text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(SemVer{});
}

// Each list is in strictly ascending precedence; every pair is checked both ways.
TEST(SemVerOrder, AscendingChains) {
  // The 20-digit identifiers are beyond 64 bits, so they cannot be compared as machine integers;
  // this differs from the three version numbers, where such a value is refused. "+7" and "+07" are
  // equal in value but still distinct versions, with the leading zero placing "+07" after "+7" and
  // before "+8".
  const std::vector<std::vector<std::string_view>> chains = {
      // The ordering example of SemVer 2.0 itself.
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
       "1.0.0"},
      {"1.0.0", "2.0.0", "2.1.0", "2.1.1"},
      {"1.9.0", "1.10.0", "1.11.0"},
      {"0.0.9", "0.1.0", "1.0.0-0", "1.0.0"},
      // Build metadata as the final tie-break: none lowest, then identifier by identifier.
      {"1.0.1", "1.0.1+1", "1.0.1+2", "1.0.1+10", "1.0.1+10.1", "1.0.1+a", "1.0.1+b"},
      {"1.0.1-beta.1", "1.0.1-beta.1+z", "1.0.1"},
      // Numeric identifiers compare by value whatever their length.
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", "1.0.0-a"},
      {"1.0.0+7", "1.0.0+07", "1.0.0+8"},
      // Alphanumeric identifiers compare by bytes: upper case before lower case, "-" before digits.
      {"1.0.0-A", "1.0.0-a", "1.0.0-b"},
      {"1.0.0--", "1.0.0-0a", "1.0.0-a"},
  };
  for (const auto& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      for (std::size_t j = 0; j < chain.size(); ++j) {
        SCOPED_TRACE(std::string(chain[i]) + " vs " + std::string(chain[j]));
        // The indexes supply the answer: for i = 0 and j = 2 the first version must be less, with
        // the two swapped it must be greater, and with i == j equal.
        const auto expected = i <=> j;
        EXPECT_EQ(v(chain[i]) <=> v(chain[j]), expected);
        // Equality is checked separately so that it cannot disagree with the ordering.
        EXPECT_EQ(v(chain[i]) == v(chain[j]), i == j);
      }
    }
  }
}

// A rebuild counts as an update, so "1.0.1+2" is newer than "1.0.1". It is not newer than
// "1.0.1+10", because 2 and 10 compare as numbers, whereas by characters "2" would come last.
TEST(SemVerOrder, UpdateDecisions) {
  struct decision {
    std::string_view release;
    std::string_view current;
    bool newer;
  };
  const decision cases[] = {
      {"1.0.1", "1.0.1", false}, {"1.0.1-beta.1", "1.0.1", false}, {"1.0.1+2", "1.0.1", true},
      {"1.0.2", "1.0.1", true},  {"1.0.0", "1.0.1", false},        {"1.0.1+2", "1.0.1+10", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " against " + std::string(c.current));
    // Strictly greater, so the same version is never offered as an update to itself.
    EXPECT_EQ(v(c.release) > v(c.current), c.newer);
  }
}

TEST(SemVerPrint, BuiltByHand) {
  SemVer version;
  version.major = 1;
  version.minor = 0;
  version.patch = 1;
  version.build = "7";
  // An empty `pre` prints no "-", so "+7" directly follows the patch number.
  EXPECT_EQ(version.to_string(), "1.0.1+7");
  version.pre = "rc.1";
  // The pre-release is set after the build metadata yet printed before it: to_string fixes the
  // order, not the assignments.
  EXPECT_EQ(version.to_string(), "1.0.1-rc.1+7");
}

}  // namespace
}  // namespace quillbox::base
