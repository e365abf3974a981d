// SPDX-License-Identifier: MIT
#include "base/minisign.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "byte_view.hpp"
#include "minisign_fixture.hpp"

namespace quillbox::base {
namespace {

using test::bytes_of;
using test::minisign_fixture;

// Checks parsing of minisign keys and signatures, and verification in one call and piece by piece,
// against fixtures read from disk. Altered inputs are derived from good ones: a text is split into
// lines, one line is replaced or its decoded bytes are edited, and the result is joined and parsed
// again. Outcomes are flattened to strings, so a test can tell malformed text, a foreign key id
// and a failed verification apart. Splitting drops "\n" but would keep a "\r".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `end` follows every line, the last included, so a text that ends in a newline survives lines_of
// and join_lines unchanged.
std::string join_lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string out;
  for (const auto& line : lines) out += line + end;
  return out;
}

// Decodes line `index` of `text`, lets `change` edit the bytes, and encodes them back.
template <class Change>
std::string with_line_bytes(const std::string& text, std::size_t index, Change change) {
  auto lines = lines_of(text);
  // The line must already hold valid base64, and at() throws for an index past the last line.
  auto bytes = base64_decode(lines.at(index)).value();
  change(bytes);
  // Encoding again keeps the line valid base64, so the parser gets as far as the changed field or
  // length instead of stopping at the encoding.
  lines.at(index) = base64_encode(bytes);
  return join_lines(lines);
}

// Parsed afresh on each call, so a test may alter its copy without touching the others.
MinisignPublicKey test_key() { return parse_minisign_public_key(minisign_fixture("test-only.pub")).value(); }

// A parse error is handed on unchanged, so the caller compares against either a parser text or one
// from verify_minisign.
result<void> verify_text(const std::string& message, const std::string& signature_text,
                         const MinisignPublicKey& key = test_key()) {
  auto signature = parse_minisign_signature(signature_text);
  if (!signature) return unexpected(signature.error());
  return verify_minisign(key, *signature, bytes_of(message));
}

// Gives success and failure one comparable form, so a failed EXPECT_EQ prints the error text that
// came instead.
std::string error_of(const result<void>& outcome) { return outcome ? std::string("success") : outcome.error().text; }

TEST(MinisignPublicKey, KeyIdIsTheOneMinisignPrints) {
  // minisign prints the id as a little-endian number in the comment line of the .pub file.
  const std::string text = minisign_fixture("test-only.pub");
  const auto key = parse_minisign_public_key(text);
  ASSERT_TRUE(key.has_value()) << key.error().text;
  std::string printed;
  // The id is stored least significant byte first, so walking it backwards prints the number from
  // its highest byte. Each byte gives two digits, high nibble first: 0x0A becomes "0A".
  for (auto it = key->key_id.rbegin(); it != key->key_id.rend(); ++it) {
    constexpr char digits[] = "0123456789ABCDEF";
    printed += digits[*it >> 4];
    printed += digits[*it & 0xF];
  }
  EXPECT_NE(text.find(printed), std::string::npos) << printed;
}

struct GoodCase {
  const char* file;
  const char* signature;
  // What the parser must report; each message is paired with one signature of either kind.
  MinisignAlgorithm algorithm;
};

class MinisignGood : public testing::TestWithParam<GoodCase> {};

// One signature has to pass by three routes: in one call, streamed, and with its text rewritten to
// CR LF line endings.
TEST_P(MinisignGood, VerifiesOneShotStreamedAndWithCrLf) {
  const auto& c = GetParam();
  const std::string message = minisign_fixture(c.file);
  const std::string signature_text = minisign_fixture(c.signature);
  const auto signature = parse_minisign_signature(signature_text);
  ASSERT_TRUE(signature.has_value()) << signature.error().text;
  EXPECT_EQ(signature->algorithm, c.algorithm);
  EXPECT_TRUE(signature->trusted_comment.starts_with("timestamp:1700000000\tfile:"));

  EXPECT_EQ(error_of(verify_minisign(test_key(), *signature, bytes_of(message))), "success");

  auto verifier = MinisignVerifier::start(test_key(), *signature);
  ASSERT_TRUE(verifier.has_value());
  // The last piece takes what is left: 10000 bytes would go in as 4000, 4000 and 2000. Without the
  // min, subspan would reach past the end of the message.
  for (std::size_t offset = 0; offset < message.size(); offset += 4000) {
    verifier->update(bytes_of(message).subspan(offset, std::min<std::size_t>(4000, message.size() - offset)));
  }
  // finish() gives the verdict on the whole message, so it comes after the last update().
  EXPECT_EQ(error_of(verifier->finish()), "success");

  EXPECT_EQ(error_of(verify_text(message, join_lines(lines_of(signature_text), "\r\n"))), "success");
}

TEST_P(MinisignGood, RejectsAlteredMessageAndComment) {
  const auto& c = GetParam();
  const std::string message = minisign_fixture(c.file);
  const std::string signature_text = minisign_fixture(c.signature);

  // First, middle and last byte. The message must not be empty, or size() - 1 would wrap around.
  for (const std::size_t at : {std::size_t{0}, message.size() / 2, message.size() - 1}) {
    SCOPED_TRACE(at);
    std::string altered = message;
    // Flips a single bit, so the byte is certain to differ while the length stays the same.
    altered[at] = static_cast<char>(altered[at] ^ 0x20);
    EXPECT_EQ(error_of(verify_text(altered, signature_text)), minisign_verification_failed_text);

    auto verifier = MinisignVerifier::start(test_key(), parse_minisign_signature(signature_text).value());
    verifier->update(bytes_of(altered));
    // Streaming accepts the altered bytes without a verdict; the refusal shows only here.
    EXPECT_EQ(error_of(verifier->finish()), minisign_verification_failed_text);
  }
  EXPECT_EQ(error_of(verify_text(message + "x", signature_text)), minisign_verification_failed_text);

  auto lines = lines_of(signature_text);
  lines[2] += " (edited)";
  EXPECT_EQ(error_of(verify_text(message, join_lines(lines))), minisign_verification_failed_text);

  const auto altered_global = with_line_bytes(signature_text, 3, [](auto& bytes) { bytes[10] ^= 0x01; });
  EXPECT_EQ(error_of(verify_text(message, altered_global)), minisign_verification_failed_text);
  // Bytes 0 and 1 hold the algorithm and 2 to 9 the key id, so byte 20 lies in the signature
  // itself. An edit below byte 10 would be refused with a different error.
  const auto altered_signature = with_line_bytes(signature_text, 1, [](auto& bytes) { bytes[20] ^= 0x01; });
  EXPECT_EQ(error_of(verify_text(message, altered_signature)), minisign_verification_failed_text);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MinisignGood,
                         testing::Values(GoodCase{"small.txt", "small.txt.minisig", MinisignAlgorithm::prehashed},
                                         GoodCase{"small.txt", "small.txt.legacy.minisig", MinisignAlgorithm::legacy},
                                         GoodCase{"payload.bin", "payload.bin.minisig", MinisignAlgorithm::prehashed},
                                         GoodCase{"payload.bin", "payload.bin.legacy.minisig",
                                                  MinisignAlgorithm::legacy}));

TEST(Minisign, OtherKeyOrKeyIdIsRefusedBeforeAnyCrypto) {
  const std::string message = minisign_fixture("small.txt");
  EXPECT_EQ(error_of(verify_text(message, minisign_fixture("small.txt.other-key.minisig"))),
            minisign_key_mismatch_text);

  const auto other = parse_minisign_signature(minisign_fixture("payload.bin.other-key.minisig")).value();
  // start() compares key ids, so the mismatch is known before any message byte is supplied.
  auto verifier = MinisignVerifier::start(test_key(), other);
  ASSERT_FALSE(verifier.has_value());
  EXPECT_EQ(verifier.error().text, minisign_key_mismatch_text);

  // Only the key id changed: still refused as another key.
  const auto wrong_id =
      with_line_bytes(minisign_fixture("small.txt.minisig"), 1, [](auto& bytes) { bytes[2] ^= 0x01; });
  EXPECT_EQ(error_of(verify_text(message, wrong_id)), minisign_key_mismatch_text);
}

TEST(Minisign, OtherPublicKeyUnderOurKeyIdFailsVerification) {
  auto key = test_key();
  // Only the key bytes are swapped and key_id stays ours, so the id check passes and the refusal
  // has to come from the signature check.
  key.key = parse_minisign_public_key(minisign_fixture("other-test-only.pub")).value().key;
  EXPECT_EQ(error_of(verify_text(minisign_fixture("small.txt"), minisign_fixture("small.txt.minisig"), key)),
            minisign_verification_failed_text);
}

// Shared by the signature and public key tables; `error` is the exact text expected, so a case
// refused for the wrong reason fails too.
struct BadText {
  const char* name;
  std::string text;
  std::string_view error;
};

std::vector<BadText> bad_signatures() {
  const std::string good = minisign_fixture("small.txt.minisig");
  const auto lines = lines_of(good);
  // Edits a copy, so each case differs from the good text in one line only.
  auto replace = [&](std::size_t index, const std::string& line) {
    auto copy = lines;
    copy.at(index) = line;
    return join_lines(copy);
  };
  auto resized = [&](std::size_t index, std::size_t size) {
    return with_line_bytes(good, index, [size](auto& bytes) { bytes.resize(size); });
  };
  // Overwrites just the two algorithm bytes. Length and key id stay good, which leaves the
  // algorithm as the only ground for refusal.
  auto algorithm = [&](char a, char b) {
    return with_line_bytes(good, 1, [a, b](auto& bytes) {
      bytes[0] = static_cast<std::uint8_t>(a);
      bytes[1] = static_cast<std::uint8_t>(b);
    });
  };
  // substr(17) cuts off "trusted comment: ", 16 characters and a blank, so the original comment
  // text can be put behind a wrong prefix.
  return {
      {"empty", "", minisign_invalid_encoding_text},
      {"three lines", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n", minisign_invalid_encoding_text},
      {"signature line not base64", replace(1, "not base64!"), minisign_invalid_encoding_text},
      {"signature line padded with a blank", replace(1, lines[1] + " "), minisign_invalid_encoding_text},
      {"signature 73 bytes", resized(1, 73), minisign_invalid_encoding_text},
      {"signature 75 bytes", resized(1, 75), minisign_invalid_encoding_text},
      {"trusted prefix without blank", replace(2, "trusted comment:" + lines[2].substr(17)),
       minisign_invalid_encoding_text},
      {"trusted prefix capitalised", replace(2, "Trusted comment: " + lines[2].substr(17)),
       minisign_invalid_encoding_text},
      {"trusted comment line missing", join_lines({lines[0], lines[1], lines[3]}), minisign_invalid_encoding_text},
      {"global signature 63 bytes", resized(3, 63), minisign_invalid_encoding_text},
      {"global signature 65 bytes", resized(3, 65), minisign_invalid_encoding_text},
      {"algorithm Ee", algorithm('E', 'e'), minisign_unsupported_algorithm_text},
      {"algorithm ed", algorithm('e', 'd'), minisign_unsupported_algorithm_text},
      {"algorithm XX", algorithm('X', 'X'), minisign_unsupported_algorithm_text},
  };
}

TEST(MinisignSignature, StrictParsing) {
  for (const auto& c : bad_signatures()) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_minisign_signature(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text, c.error);
  }
}

// A key line decodes to 42 bytes: 2 algorithm, 8 key id and 32 key. Unlike in a signature, a wrong
// length here is reported as an unsupported algorithm, not as invalid encoding.
TEST(MinisignPublicKey, StrictParsing) {
  const std::string good = minisign_fixture("test-only.pub");
  const auto lines = lines_of(good);
  auto key_bytes = [&](auto change) { return with_line_bytes(good, 1, change); };
  const std::vector<BadText> cases = {
      {"one line", lines[0] + "\n", minisign_invalid_encoding_text},
      {"key line not base64", lines[0] + "\n@@@@\n", minisign_invalid_encoding_text},
      {"41 bytes", key_bytes([](auto& b) { b.resize(41); }), minisign_unsupported_algorithm_text},
      {"43 bytes", key_bytes([](auto& b) { b.push_back(0); }), minisign_unsupported_algorithm_text},
      {"algorithm Xd", key_bytes([](auto& b) { b[0] = 'X'; }), minisign_unsupported_algorithm_text},
      {"algorithm Ee", key_bytes([](auto& b) { b[1] = 'e'; }), minisign_unsupported_algorithm_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_minisign_public_key(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text, c.error);
  }
  // "ED" in a key line is accepted like "Ed", and CR LF endings are fine.
  const auto upper = parse_minisign_public_key(key_bytes([](auto& b) { b[1] = 'D'; }));
  ASSERT_TRUE(upper.has_value());
  // The spelling of the algorithm must not affect the key bytes that are read.
  EXPECT_EQ(upper->key, test_key().key);
  EXPECT_TRUE(parse_minisign_public_key(join_lines(lines, "\r\n")).has_value());
}

}  // namespace
}  // namespace quillbox::base
