// SPDX-License-Identifier: MIT
#include "base/crypto.hpp"
#include "byte_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::base {
namespace {

// Checks BLAKE2b-512 and Ed25519 against published vectors, and the streaming hasher against its
// own one-shot result. from_hex reads hex text two digits at a time, and fixed turns the outcome
// into an array of known length for keys, signatures and digests. An odd last digit is dropped, so
// "abc" gives the single byte 0xab, and std::stoi throws on a pair that does not start as a hex
// number.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> fixed(std::string_view hex) {
  const auto bytes = from_hex(hex);
  std::array<std::uint8_t, N> out{};
  // ASSERT_EQ cannot be used in a function that returns a value, so a wrong length is recorded as
  // a failure and the function carries on.
  EXPECT_EQ(bytes.size(), N);
  // Copying the smaller of the two sizes stays inside both buffers when the length is wrong; bytes
  // not filled remain zero.
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

using test::bytes_of;

TEST(Blake2b512, Rfc7693AbcVector) {
  const auto expected = fixed<64>(
      "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
      "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
  EXPECT_EQ(Blake2b512::hash(bytes_of("abc")), expected);
}

TEST(Blake2b512, StreamingEqualsOneShotForEveryChunkSize) {
  // BLAKE2b works on 128-byte blocks, and 100003 is 781 * 128 + 35, so the input ends in a partial
  // block. Chunks of 63 straddle block borders, while 128 and 4096 fall exactly on them.
  std::vector<std::byte> data(100003);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>((i * 131 + 7) % 256);
  const auto one_shot = Blake2b512::hash(data);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{63}, std::size_t{128}, std::size_t{4096}, data.size()}) {
    SCOPED_TRACE(chunk);
    Blake2b512 hasher;
    for (std::size_t offset = 0; offset < data.size(); offset += chunk) {
      // The last piece is cut to what is left: with chunks of 4096 it is 100003 - 24 * 4096 = 1699
      // bytes.
      hasher.update(std::span(data).subspan(offset, std::min(chunk, data.size() - offset)));
    }
    EXPECT_EQ(hasher.finish(), one_shot);
  }
}

TEST(Blake2b512, FinishTwiceIsABrokenInvariant) {
  Blake2b512 hasher;
  (void)hasher.finish();
  EXPECT_THROW((void)hasher.finish(), std::logic_error);
}

// RFC 8032 section 7.1, tests 1 and 2.
struct Ed25519Case {
  const char* name;
  const char* key;
  const char* message;
  const char* signature;
};

constexpr Ed25519Case rfc8032_cases[] = {
    {"empty message", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe246"
     "55141438e7a100b"},
    {"one byte", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb"
     "00d291612bb0c00"},
};

TEST(Ed25519, AcceptsRfc8032VectorsAndRejectsAnyFlippedBit) {
  for (const auto& c : rfc8032_cases) {
    SCOPED_TRACE(c.name);
    auto key = fixed<32>(c.key);
    auto signature = fixed<64>(c.signature);
    auto message = from_hex(c.message);
    EXPECT_TRUE(ed25519_verify(key, std::as_bytes(std::span(message)), signature));

    auto bad_signature = signature;
    bad_signature[5] ^= 0x01;  // in R
    EXPECT_FALSE(ed25519_verify(key, std::as_bytes(std::span(message)), bad_signature));
    // Starting again from the good signature leaves one wrong bit; otherwise the flip in R would
    // still be there and hide whether S is checked.
    bad_signature = signature;
    bad_signature[40] ^= 0x01;  // in S
    EXPECT_FALSE(ed25519_verify(key, std::as_bytes(std::span(message)), bad_signature));
    auto bad_key = key;
    bad_key[0] ^= 0x01;
    EXPECT_FALSE(ed25519_verify(bad_key, std::as_bytes(std::span(message)), signature));
    // A single zero byte is appended, so a verifier that ignored the message's length or padded it
    // with zeros would be caught, also for the empty message.
    auto longer = message;
    longer.push_back(0);
    EXPECT_FALSE(ed25519_verify(key, std::as_bytes(std::span(longer)), signature));
  }
}

}  // namespace
}  // namespace quillbox::base
