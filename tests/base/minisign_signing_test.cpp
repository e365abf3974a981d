// SPDX-License-Identifier: MIT
#include "base/minisign_signing.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/base64.hpp"
#include "base/minisign_keys.hpp"
#include "base/minisign_trusted_comment.hpp"
#include "byte_view.hpp"
#include "minisign_fixture.hpp"

namespace quillbox::base {
namespace {

using test::bytes_of;
using test::minisign_fixture;

// Cheap stretching: these tests are about the format, not the cost.
constexpr MinisignKdfLimits quick{.ops = 524288, .memory = 16777216};

// Reduces any outcome to text, so one comparison covers both directions: a call that succeeds
// where an error was expected shows up as "success" in the failure message. The `auto` parameter
// lets it take results with different value types.
std::string error_of(const auto& outcome) { return outcome ? std::string("success") : outcome.error().text; }

// Ties the signing side to files written by minisign itself: the secret key must lead to the same
// id and key bytes as the published .pub file, and signatures made with it must verify against
// that file's key.
TEST(MinisignSigning, ReadsMinisignsPlainSecretKeyAndSignsForItsPublicKey) {
  const auto key = parse_minisign_secret_key(minisign_fixture("test-only-DO-NOT-USE.key"), std::nullopt).value();
  const auto public_key = parse_minisign_public_key(minisign_fixture("test-only.pub")).value();
  EXPECT_EQ(key.public_key().key_id, public_key.key_id);
  EXPECT_EQ(key.public_key().key, public_key.key);
  // Same text minisign writes, line for line, apart from the free-form untrusted comment.
  EXPECT_EQ(format_minisign_public_key(public_key).substr(format_minisign_public_key(public_key).find('\n')),
            minisign_fixture("test-only.pub").substr(minisign_fixture("test-only.pub").find('\n')));
  for (auto algorithm : {MinisignAlgorithm::prehashed, MinisignAlgorithm::legacy}) {
    const auto signature = sign_minisign(key, bytes_of("package"), "timestamp:1\tversion:1.0.0", algorithm).value();
    // The signature goes through its text form before it is verified, so the formatter and the
    // parser have to agree as well.
    const auto reread = parse_minisign_signature(format_minisign_signature(signature, "x")).value();
    EXPECT_EQ(reread.algorithm, algorithm);
    EXPECT_TRUE(verify_minisign(public_key, reread, bytes_of("package")));
    // The message differs only in the case of its last letter.
    EXPECT_EQ(error_of(verify_minisign(public_key, reread, bytes_of("packagE"))), minisign_verification_failed_text);
  }
}

TEST(MinisignSigning, EncryptedKeyRoundTripsOnlyWithItsPassword) {
  const auto key = generate_minisign_key();
  const auto text = format_minisign_secret_key(key, "correct horse", quick).value();
  // Whether a key is encrypted can be told from the text alone, without the password.
  EXPECT_TRUE(minisign_secret_key_encrypted(text).value());
  const auto opened = parse_minisign_secret_key(text, "correct horse").value();
  EXPECT_EQ(opened.key, key.key);
  EXPECT_EQ(opened.key_id, key.key_id);
  EXPECT_EQ(error_of(parse_minisign_secret_key(text, "wrong horse")), minisign_wrong_password_text);
  // Leaving the password out gives the same error as a wrong one, so a caller who wants to ask for
  // it must use the check above first.
  EXPECT_EQ(error_of(parse_minisign_secret_key(text, std::nullopt)), minisign_wrong_password_text);

  // No password means the key is written unencrypted, and it then reads back without one.
  const auto plain = format_minisign_secret_key(key, std::nullopt).value();
  EXPECT_FALSE(minisign_secret_key_encrypted(plain).value());
  EXPECT_EQ(parse_minisign_secret_key(plain, std::nullopt).value().key, key.key);
}

// The key file is input: its stretching limits decide the memory taken before any check.
TEST(MinisignSigning, RefusesKeyFileThatAsksForTooMuchMemory) {
  const auto text = format_minisign_secret_key(generate_minisign_key(), "pw", quick).value();
  // Cuts out the second line: it starts one past the first newline, and the 2 subtracted accounts
  // for that newline and the final one. With the newline at 20 in a text of 60 characters, that is
  // 38 characters from position 21.
  auto bytes = base64_decode(text.substr(text.find('\n') + 1, text.size() - text.find('\n') - 2)).value();
  for (int i = 0; i < 8; ++i) bytes[46 + i] = 0xFF;  // memory limit, little-endian
  // Puts the edited bytes back under the original comment line. The password given below is the
  // right one, so the refusal can only come from the raised limit.
  const auto forged = text.substr(0, text.find('\n') + 1) + base64_encode(bytes) + "\n";
  EXPECT_EQ(error_of(parse_minisign_secret_key(forged, "pw")),
            "The key's password stretching asks for more memory than allowed");
}

TEST(MinisignSigning, RefusesMalformedSecretKeys) {
  const auto good = format_minisign_secret_key(generate_minisign_key(), std::nullopt).value();
  auto bytes = base64_decode(good.substr(good.find('\n') + 1, good.size() - good.find('\n') - 2)).value();
  // Returns the valid key with a single byte replaced. It works on a copy, so the rows don't
  // affect each other.
  auto with = [&](std::size_t offset, std::uint8_t value) {
    auto copy = bytes;
    copy[offset] = value;
    return "untrusted comment: x\n" + base64_encode(copy) + "\n";
  };
  // The row of 100 letters is valid base64 and fails only by its decoded length. The last row
  // flips a bit of the existing byte because the key is random: a fixed value could happen to
  // equal the byte already there. A checksum mismatch is reported as a wrong password, even for an
  // unencrypted key.
  const struct {
    std::string text;
    std::string_view error;
  } cases[] = {
      {"untrusted comment: only one line\n", minisign_invalid_encoding_text},
      {"untrusted comment: x\nnot base64\n", minisign_invalid_encoding_text},
      {"untrusted comment: x\n" + base64_encode(std::string(100, 'a')) + "\n", minisign_invalid_encoding_text},
      {with(1, 'D'), minisign_unsupported_algorithm_text},
      {with(2, 'X'), minisign_unsupported_algorithm_text},
      {with(100, static_cast<std::uint8_t>(bytes[100] ^ 1)), minisign_wrong_password_text},  // key bit, checksum off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(parse_minisign_secret_key(c.text, std::nullopt)), c.error);
  }
}

// The trusted comment takes up one line of the signature file, so a line break inside it would
// shift or forge the lines that follow. A lone carriage return is refused as well.
TEST(MinisignSigning, TrustedCommentStaysOneLine) {
  const auto key = generate_minisign_key();
  for (const auto* comment : {"a\nversion:9.9.9", "a\rb"}) {
    EXPECT_EQ(error_of(sign_minisign(key, bytes_of("x"), comment)), "a trusted comment must be one line");
  }
}

TEST(MinisignTrustedComment, FindsNamedFields) {
  // Fields are separated by tabs and have the form name:value. The first match wins, and the name
  // must begin the field, so `file:version:2.0.0` holds no version. A name without a colon counts
  // as absent, whereas `version:` is present with an empty value.
  const struct {
    std::string_view comment, name;
    std::optional<std::string_view> value;
  } cases[] = {
      {"timestamp:1\tfile:a.exe\tversion:1.2.3", "version", "1.2.3"},
      {"timestamp:1\tfile:a.exe\thashed", "version", std::nullopt},
      {"version:1.0.0\tversion:2.0.0", "version", "1.0.0"},
      {"file:version:2.0.0", "version", std::nullopt},
      {"version", "version", std::nullopt},
      {"version:", "version", ""},
      {"", "version", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(trusted_comment_field(c.comment, c.name), c.value);
  }
}

}  // namespace
}  // namespace quillbox::base
