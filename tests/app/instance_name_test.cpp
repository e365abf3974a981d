// SPDX-License-Identifier: MIT
#include "app/instance_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillbox::app {
namespace {

// Checks that an instance name is derived from both the identifier and the data folder, after the
// folder's path is normalised, so a "./" inside it changes nothing. The name is the identifier, a
// hyphen and 16 lower-case hexadecimal digits, hence the 17 extra characters.
TEST(InstanceName, OneProfileOneNameAndAnotherProfileAnother) {
  const std::string name =
      instance_name("example.zembrel.app.quillbox", "/home/ada/.local/share/example.zembrel.app.quillbox");
  EXPECT_EQ(name,
            instance_name("example.zembrel.app.quillbox", "/home/ada/.local/share/./example.zembrel.app.quillbox"));
  EXPECT_NE(name, instance_name("example.zembrel.app.quillbox", "/home/bob/.local/share/example.zembrel.app.quillbox"));
  EXPECT_NE(name, instance_name("org.other", "/home/ada/.local/share/example.zembrel.app.quillbox"));
  ASSERT_EQ(name.size(), std::string("example.zembrel.app.quillbox").size() + 17);
  EXPECT_TRUE(name.starts_with("example.zembrel.app.quillbox-"));
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 16), std::string::npos);
}

TEST(InstanceName, KeepsOnlyNameSafeCharactersOfABoundedIdentifier) {
  // Each unsafe byte becomes one underscore, so the two-byte é gives two. That makes 11
  // characters, and 53 of the 100 x's fill the identifier part up to its limit of 64.
  const std::string name = instance_name("a/b\\c:d e\xc3\xa9" + std::string(100, 'x'), "/data");
  const std::string identifier_part = name.substr(0, name.size() - 17);
  EXPECT_EQ(identifier_part.size(), 64U);
  EXPECT_TRUE(identifier_part.starts_with("a_b_c_d_e__xxx")) << identifier_part;
  EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_"),
            std::string::npos);
}

}  // namespace
}  // namespace quillbox::app
