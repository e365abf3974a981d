// SPDX-License-Identifier: MIT
// quillbox-release's password-protected keys against Debian's minisign. Each of the four key
// derivations costs seconds by design, so this runs with the integration tests.
#include <gtest/gtest.h>

#include "release_tool_fixture.hpp"

namespace quillbox::release {
namespace {

using test::ReleaseTool;

// Password-protected keys cross over both ways: minisign opens ours, we open minisign's.
TEST_F(ReleaseTool, EncryptedSecretKeysWorkInBothTools) {
  ASSERT_EQ(tool("keygen --public-key ours.pub --secret-key ours.key --password-file password").exit_code, 0);
  EXPECT_EQ(shell("minisign -S -s ours.key -m package.exe -x by-minisign.minisig", "s3cret pass\n").exit_code, 0);
  EXPECT_EQ(shell("minisign -V -p ours.pub -m package.exe -x by-minisign.minisig").exit_code, 0);

  ASSERT_EQ(shell("minisign -G -p theirs.pub -s theirs.key", "s3cret pass\ns3cret pass\n").exit_code, 0);
  const auto signed_theirs =
      tool("sign --secret-key theirs.key --password-file password --release-version 1.0.0 package.exe");
  ASSERT_EQ(signed_theirs.exit_code, 0) << signed_theirs.err;
  EXPECT_EQ(shell("minisign -V -p theirs.pub -m package.exe -x package.exe.sig").exit_code, 0);
}

}  // namespace
}  // namespace quillbox::release
