// SPDX-License-Identifier: MIT
#include "app/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "base/z85.hpp"

namespace quillbox::app {
namespace {

// Draws 64 keys and checks that each is 20 characters of Z85 text, which packs 4 bytes into 5
// characters, so 16 bytes give 20. The set holds 64 only if no key repeats.
TEST(InvokeKey, IsTwentyZ85CharactersOfSixteenRandomBytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = InvokeKey::generate();
    ASSERT_TRUE(key) << key.error().text;
    ASSERT_EQ(key->text().size(), 20U);
    auto decoded = base::z85_decode(key->text());
    ASSERT_TRUE(decoded) << key->text();
    EXPECT_EQ(decoded->size(), 16U);
    seen.insert(key->text());
  }
  EXPECT_EQ(seen.size(), 64U);
}

}  // namespace
}  // namespace quillbox::app
