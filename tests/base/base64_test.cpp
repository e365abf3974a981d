// SPDX-License-Identifier: MIT
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::base {
namespace {

// Checks the base64 encoder and its strict decoder with known vectors, with round trips and with
// malformed text. The decoder accepts one spelling for each byte string: padding is required,
// unused low bits must be zero, and line breaks are refused. A refusal is returned as an error
// whose text gives the bad length, or the symbol as a decimal byte value with its offset.
struct vector_case {
  std::string_view bytes;
  std::string_view text;
};

// The test vectors of RFC 4648, section 10, plus bytes that use "+" and "/".
TEST(Base64, KnownVectorsBothWays) {
  // The row of zero bytes passes its length, because a string_view made from the plain literal
  // would end at the first zero.
  const vector_case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string_view("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    const auto decoded = base64_decode_to_string(c.text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text;
    EXPECT_EQ(*decoded, c.bytes);
  }
}

// The buffer starts empty and grows by one byte after each check, so lengths 0 to 259 are covered.
// The factor 167 is odd, so any 256 consecutive steps give every byte value once.
TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  std::vector<std::uint8_t> bytes;
  for (int length = 0; length < 260; ++length) {
    SCOPED_TRACE(length);
    const std::string text = base64_encode(bytes);
    // Rounds up to whole groups of three bytes: 4 bytes give 6 / 3 * 4 = 8 characters.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    const auto decoded = base64_decode(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text;
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>((length * 167 + 13) & 0xFF));
  }
}

struct bad_base64 {
  std::string_view text;
  std::string_view message;
};

TEST(Base64, RejectsNonCanonicalText) {
  // The length is checked before the symbols, so a trailing newline is reported as length 5.
  const bad_base64 cases[] = {
      {"Zg", "Invalid input length 2, expected a multiple of 4."},
      {"Zg=", "Invalid input length 3, expected a multiple of 4."},
      {"Zm9vY", "Invalid input length 5, expected a multiple of 4."},
      {"Zh==", "Invalid last symbol 104, offset 1."},  // "f" with a stray low bit
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Z===", "Invalid symbol 61, offset 1."},
      {"====", "Invalid symbol 61, offset 0."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},  // padding in the middle
      {"Zm=v", "Invalid symbol 61, offset 2."},
      {"Zm9v\n", "Invalid input length 5, expected a multiple of 4."},
      {"Zm 9", "Invalid symbol 32, offset 2."},
      {"Zm9-", "Invalid symbol 45, offset 3."},  // the URL-safe alphabet is not accepted
      {"Zm9_", "Invalid symbol 95, offset 3."},
      {"Zm9\xC3", "Invalid symbol 195, offset 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().text, c.message);
  }
}

// Spaces and the colon lie outside the alphabet, so the raw text of a key file cannot pass for its
// encoded form.
TEST(Base64, RawKeyFileTextIsNotBase64) {
  const std::string raw =
      "untrusted comment: minisign public key 0123456789ABCDEF\n"
      "RWQBI0VniavN7xSQMpjsd84xJmkmZqpF+1k8BJp6uR3Pm1n8a5ra3bsD\n";
  EXPECT_FALSE(base64_decode(raw).has_value());
  const auto wrapped = base64_decode_to_string(base64_encode(raw));
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(*wrapped, raw);
}

}  // namespace
}  // namespace quillbox::base
