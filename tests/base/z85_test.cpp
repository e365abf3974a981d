// SPDX-License-Identifier: MIT
#include "base/z85.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/random_bytes.hpp"

namespace quillbox::base {
namespace {

struct vector_case {
  std::vector<std::uint8_t> bytes;
  std::string_view text;
};

TEST(Z85, KnownVectorsBothWays) {
  const vector_case cases[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},  // the vector of ZeroMQ RFC 32
      {{}, ""},
      {{0, 0, 0, 0}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{1, 2, 3, 4}, "0rJua"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = z85_encode(c.bytes);
    ASSERT_TRUE(text.has_value()) << text.error().text;
    EXPECT_EQ(*text, c.text);
    const auto bytes = z85_decode(c.text);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
    EXPECT_EQ(*bytes, c.bytes);
  }
}

TEST(Z85, RandomKeysRoundTripWithTwentyAlphabetCharacters) {
  constexpr std::string_view alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  for (int round = 0; round < 64; ++round) {
    std::array<std::byte, 16> key{};
    ASSERT_TRUE(fill_random(key).has_value());
    const auto text = z85_encode(key);
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), 20u);
    EXPECT_EQ(text->find_first_not_of(alphabet), std::string::npos) << *text;
    const auto back = z85_decode(*text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), key.size());
    for (std::size_t i = 0; i < key.size(); ++i) EXPECT_EQ((*back)[i], std::to_integer<std::uint8_t>(key[i]));
  }
}

TEST(Z85, RejectsBadLengthsCharactersAndOverflow) {
  const std::vector<std::uint8_t> three = {1, 2, 3};
  const auto encoded = z85_encode(three);
  ASSERT_FALSE(encoded.has_value());
  EXPECT_EQ(encoded.error().text, "Z85 input length 3 is not a multiple of 4");

  struct bad_case {
    std::string_view text;
    std::string_view message;
  };
  const bad_case cases[] = {
      {"Hello", ""},  // control: valid
      {"HelloWorl", "Z85 text length 9 is not a multiple of 5"},
      {"Hello Worl", "invalid Z85 character at offset 5"},
      {"Hell\"", "invalid Z85 character at offset 4"},
      {"Hello\xC3\xA9World", "Z85 text length 12 is not a multiple of 5"},
      {"00000%nSc1", "Z85 group at offset 5 exceeds 32 bits"},
      {"#####", "Z85 group at offset 0 exceeds 32 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = z85_decode(c.text);
    if (c.message.empty()) {
      EXPECT_TRUE(decoded.has_value());
      continue;
    }
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().text, c.message);
  }
}

}  // namespace
}  // namespace quillbox::base
