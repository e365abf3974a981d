// SPDX-License-Identifier: MIT
#include "bridge/command/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "base/z85.hpp"

namespace quillbox::bridge {
namespace {

// Draws 64 invoke keys and checks that they are distinct, use just the Z85 alphabet and decode to
// 16 bytes each.
TEST(InvokeKey, IsTwentyZ85CharactersOfSixteenRandomBytes) {
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = InvokeKey::generate();
    ASSERT_TRUE(key) << key.error().text;
    // Z85 writes four bytes as five characters, so 16 bytes give 20 characters and need no
    // padding.
    ASSERT_EQ(key->text().size(), InvokeKey::text_length);
    EXPECT_EQ(key->text().find_first_not_of(alphabet), std::string::npos) << key->text();
    auto decoded = base::z85_decode(key->text());
    ASSERT_TRUE(decoded) << key->text();
    EXPECT_EQ(decoded->size(), 16U);
    seen.insert(key->text());
  }
  EXPECT_EQ(seen.size(), 64U);
}

}  // namespace
}  // namespace quillbox::bridge
