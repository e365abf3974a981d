// SPDX-License-Identifier: MIT
#include "base/url/percent_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillbox::base {
namespace {

// Checks percent-encoding and decoding against tables of expected text, then by a round trip over
// all 256 byte values. The encoder is told what to escape by a PercentEncodeSet or a predicate,
// while the decoder takes only the text. The set below serves both the encode table and the round
// trip, and the static_asserts stop the build if a set has the wrong members.
constexpr auto version_set = PercentEncodeSet::controls().with('+');
// DEL (0x7F) lies above the printable ASCII range, so a control set made only of bytes below 0x20
// would fail here.
static_assert(version_set.contains('+') && version_set.contains(0x7F) && !version_set.contains('-'));
static_assert(PercentEncodeSet::component().contains('/') && !PercentEncodeSet::component().contains('~'));

struct encode_case {
  std::string_view input;
  std::string_view component;  // with PercentEncodeSet::component()
  std::string_view controls;   // with PercentEncodeSet::controls().with('+')
};

TEST(PercentEncode, ComponentAndControlSets) {
  // The component set escapes '%' and the control set does not, so "%25" becomes "%2525" in one
  // column and stays as it is in the other. The last row gives its length because a plain literal
  // would end at the leading NUL.
  const encode_case cases[] = {
      {"", "", ""},
      {"abcXYZ019", "abcXYZ019", "abcXYZ019"},
      {"-_.!~*'()", "-_.!~*'()", "-_.!~*'()"},
      {"a b", "a%20b", "a b"},
      {"1.0.1+7", "1.0.1%2B7", "1.0.1%2B7"},
      {"x=1&y=2#f", "x%3D1%26y%3D2%23f", "x=1&y=2#f"},
      {"/path?:@[]", "%2Fpath%3F%3A%40%5B%5D", "/path?:@[]"},
      {"%25", "%2525", "%25"},
      {"\"<>\\^`{|}$,;", "%22%3C%3E%5C%5E%60%7B%7C%7D%24%2C%3B", "\"<>\\^`{|}$,;"},
      {"caf\xC3\xA9", "caf%C3%A9", "caf%C3%A9"},
      {std::string_view("\0\x1F\x7F\xFF", 4), "%00%1F%7F%FF", "%00%1F%7F%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_encode(c.input, PercentEncodeSet::component()), c.component);
    EXPECT_EQ(percent_encode(c.input, version_set), c.controls);
  }
}

TEST(PercentEncode, PredicateAndSetBuilders) {
  // The predicate answers true for a byte that must be escaped.
  EXPECT_EQ(percent_encode("a-b_c", [](unsigned char b) { return b == '-' || b == '_'; }), "a%2Db%5Fc");
  // with("ab") adds both characters and without('a') takes one back, so only 'b' (0x62) is
  // escaped.
  const auto set = PercentEncodeSet{}.with("ab").without('a');
  EXPECT_EQ(percent_encode("abc", set), "a%62c");
  EXPECT_EQ(PercentEncodeSet{}.with('x').without('x'), PercentEncodeSet{});
}

struct decode_case {
  std::string_view input;
  std::string_view output;
};

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRest) {
  // A '%' without two hex digits stays as text and scanning goes on right after it: in "%%41" the
  // first '%' is kept and "%41" becomes 'A'. A '+' is not read as a space.
  const decode_case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%7b%7B%7d", "{{}"},
      {"plugin%3Aopener%7Copen_url", "plugin:opener|open_url"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"%FF%00", std::string_view("\xFF\0", 2)},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"%2525", "%25"},  // one level only
      {"a+b", "a+b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_decode(c.input), c.output);
  }
}

TEST(PercentDecode, InvertsEncodingForEveryByte) {
  std::string all;
  // The counter is an int because an unsigned char wraps at 255 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(percent_decode(percent_encode(all, PercentEncodeSet::component())), all);
  // '%' has to be added: with version_set alone a literal "%41" would pass through unescaped and
  // decode to 'A'.
  EXPECT_EQ(percent_decode(percent_encode(all, version_set.with('%'))), all);
}

}  // namespace
}  // namespace quillbox::base
