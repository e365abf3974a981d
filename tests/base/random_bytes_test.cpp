// SPDX-License-Identifier: MIT
#include "base/random_bytes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace quillbox::base {
namespace {

// Fills two zeroed 32-byte arrays and expects them to differ, which also catches a fill that
// succeeds without writing.
TEST(RandomBytes, TwoDrawsDiffer) {
  std::array<std::byte, 32> a{}, b{};
  ASSERT_TRUE(fill_random(a).has_value());
  ASSERT_TRUE(fill_random(b).has_value());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillbox::base
