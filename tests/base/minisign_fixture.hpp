// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quillbox::test {

// A file of tests/data/minisign, made by tools/make_minisign_fixtures.sh with Debian's minisign
// and a test-only key.
inline std::string minisign_fixture(const std::string& name) {
  std::ifstream in(std::string(QUILLBOX_TEST_DATA_DIR) + "/minisign/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quillbox::test
