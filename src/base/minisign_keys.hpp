// SPDX-License-Identifier: MIT
#pragma once
// minisign key pairs: generating one, and the text of its public-key and secret-key files.
// The secret key may be encrypted with a password (scrypt, as minisign does) or stored plain.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/minisign.hpp"
#include "base/result.hpp"

namespace quillbox::base {

inline constexpr std::string_view minisign_wrong_password_text = "Wrong password for that key";

struct MinisignSecretKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> key{};  // Ed25519 seed followed by the public key

  MinisignPublicKey public_key() const;
};

// Cost of stretching the password: minisign's own defaults, so keys stay as hard to crack.
struct MinisignKdfLimits {
  std::uint64_t ops = 33'554'432;
  std::uint64_t memory = 1'073'741'824;
};

// The most memory a key file may ask for: the file is input, and its limits decide how much is
// allocated before the password can be checked.
inline constexpr std::uint64_t minisign_max_kdf_memory = 2'147'483'648;

// A new key pair with a random key id. Thread: any.
MinisignSecretKey generate_minisign_key();

// "untrusted comment: minisign public key <ID>", then base64 of "Ed", key id, key; LF line ends.
// Thread: any.
std::string format_minisign_public_key(const MinisignPublicKey& key);

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string minisign_key_id_text(const MinisignKeyId& id);

// Secret-key file text. With a password the key, its id and checksum are encrypted with a
// scrypt-derived stream; without one they are stored plain (readable by `minisign -W`).
// Fails only when scrypt cannot run with `limits`. Thread: any.
result<std::string> format_minisign_secret_key(const MinisignSecretKey& key, std::optional<std::string_view> password,
                                               const MinisignKdfLimits& limits = {});

// Whether the secret-key file text says its key is encrypted. Fails on malformed text.
result<bool> minisign_secret_key_encrypted(std::string_view file_text);

// Reads a secret-key file. An encrypted key needs `password`; a wrong one fails with "Wrong
// password for that key", as does a plain key whose checksum does not match. Malformed text
// fails with "Invalid encoding in minisign data", another algorithm with the unsupported-algorithm
// text, stretching limits above minisign_max_kdf_memory with their own text. Thread: any.
result<MinisignSecretKey> parse_minisign_secret_key(std::string_view file_text,
                                                    std::optional<std::string_view> password);

}  // namespace quillbox::base
