// SPDX-License-Identifier: MIT
#pragma once
// minisign public keys and signatures: strict parsing and verification (Ed25519, either over the
// data itself or over its BLAKE2b-512 digest), with a streaming form for downloads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/crypto.hpp"
#include "base/result.hpp"

namespace quillbox::base {

inline constexpr std::string_view minisign_invalid_encoding_text = "Invalid encoding in minisign data";
inline constexpr std::string_view minisign_unsupported_algorithm_text =
    "This signature algorithm is not supported by this implementation";
inline constexpr std::string_view minisign_key_mismatch_text =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view minisign_verification_failed_text = "The signature verification failed";

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
  legacy,     // "Ed": Ed25519 over the data itself
  prehashed,  // "ED": Ed25519 over BLAKE2b-512 of the data
};

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// Parses the text of a minisign public-key file: an untrusted comment line (not examined), then
// base64 of "E", "d" or "D", the 8-byte key id and the 32-byte key. Lines end in LF or CR LF.
// Fails with "Invalid encoding in minisign data" for a missing line or bad base64, and with
// "This signature algorithm is not supported by this implementation" for a key line of another
// length or algorithm. Thread: any.
result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// Parses the text of a minisign signature file: an untrusted comment line (not examined), base64 of
// exactly 74 bytes (algorithm "Ed" or "ED", key id, signature), "trusted comment: " and the comment,
// base64 of exactly 64 bytes (the global signature). Fails with "Invalid encoding in minisign data"
// or, for another algorithm, "This signature algorithm is not supported by this implementation".
// Thread: any.
result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Verifies `message` against `signature` made by `key`: key ids first ("The signature was created
// with a different key than the one provided"), then the signature and the global signature over
// the signature bytes and the trusted comment ("The signature verification failed"). Thread: any.
result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::byte> message);

// Verifies while the data arrives. For a prehashed signature each chunk goes straight into the
// hash and nothing is kept; a legacy signature needs the whole message, so its chunks are copied
// and kept until finish(). Thread: one thread at a time per object.
class MinisignVerifier {
 public:
  // Fails at once when the key ids differ, before any data is read.
  static result<MinisignVerifier> start(const MinisignPublicKey& key, const MinisignSignature& signature);

  void update(std::span<const std::byte> chunk);
  // Ends the verification; the object is spent afterwards.
  result<void> finish();

 private:
  MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature);

  MinisignPublicKey m_key;
  MinisignSignature m_signature;
  std::optional<Blake2b512> m_hasher;
  std::vector<std::byte> m_message;
};

}  // namespace quillbox::base
