// SPDX-License-Identifier: MIT
#include "base/url/punycode.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"

namespace {

using quillbox::base::punycode_decode;
using quillbox::base::punycode_encode;
using quillbox::base::utf8_decode;
using quillbox::base::utf8_encode;

// Pairs a UTF-8 text with its Punycode form for checks in both directions. Punycode works on code
// points, so the test converts from and to UTF-8 around it, and the encoded form has no "xn--"
// prefix.
struct Sample {
  const char* unicode;
  const char* punycode;
};

// Samples from RFC 3492 section 7.1 and common IDN labels.
constexpr Sample samples[] = {
    {"bücher", "bcher-kva"},
    {"他们为什么不说中文", "ihqwcrb4cv8a8dqg056pqjye"},
    {"ليهمابتكلموشعربي؟", "egbpdaj6bu4bxfgehfvwxn"},
    {"安室奈美恵-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"Pročprostěnemluvíčesky", "Proprostnemluvesky-uyb24dma41a"},
    {"abc", "abc-"},
    {"☃", "n3h"},
    {"", ""},
};

TEST(Punycode, EncodesAndDecodesTheSamples) {
  for (const auto& s : samples) {
    SCOPED_TRACE(s.unicode);
    const auto encoded = punycode_encode(utf8_decode(s.unicode));
    ASSERT_TRUE(encoded) << encoded.error().text;
    EXPECT_EQ(*encoded, s.punycode);
    const auto decoded = punycode_decode(s.punycode);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(utf8_encode(*decoded), s.unicode);
  }
}

TEST(Punycode, RefusesMalformedInput) {
  // In order: a non-ASCII character before the delimiter, a character that is no digit, a number
  // that never ends because '9' (35) exceeds every threshold, a lone delimiter, and a sample
  // missing its last digit.
  for (const char* bad : {"a€-b", "ab!", "99999999999", "-", "bcher-kv"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(punycode_decode(bad));
  }
  // A lone surrogate is not a valid code point to encode.
  EXPECT_FALSE(punycode_encode(std::u32string(1, char32_t{0xD800})));
}

}  // namespace
