// SPDX-License-Identifier: MIT
#include "base/crypto_signing.hpp"

#include <sodium.h>

#include "base/crypto.hpp"

namespace quillbox::base {
using detail::ensure_sodium;
using detail::sodium_bytes;

// Makes Ed25519 key pairs and signatures, BLAKE2b-256 digests and scrypt keys through libsodium.
// Each function starts the library itself, so callers have no set-up order to follow, and a failed
// start surfaces as an exception from ensure_sodium. Only scrypt_derive reports failure through a
// result.
Ed25519KeyPair ed25519_generate() {
  ensure_sodium();
  Ed25519KeyPair pair;
  crypto_sign_keypair(pair.public_key.data(), pair.secret_key.data());
  return pair;
}

std::array<std::uint8_t, 64> ed25519_sign(std::span<const std::uint8_t, 64> secret_key,
                                          std::span<const std::byte> message) {
  ensure_sodium();
  std::array<std::uint8_t, 64> signature{};
  crypto_sign_detached(signature.data(), nullptr, sodium_bytes(message), message.size(), secret_key.data());
  return signature;
}

std::array<std::uint8_t, 32> ed25519_public_of(std::span<const std::uint8_t, 64> secret_key) {
  ensure_sodium();
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> rebuilt{};
  // The library reads just the 32-byte seed at the front of the secret key, so the stored public
  // half cannot influence the answer. It also writes out a full secret key, hence the wipe of
  // rebuilt.
  crypto_sign_seed_keypair(public_key.data(), rebuilt.data(), secret_key.data());
  sodium_memzero(rebuilt.data(), rebuilt.size());
  return public_key;
}

std::array<std::uint8_t, 32> blake2b_256(std::span<const std::byte> data) {
  ensure_sodium();
  std::array<std::uint8_t, 32> digest{};
  // BLAKE2b mixes the digest length into its start state, so this is not a truncated Blake2b512
  // digest.
  crypto_generichash(digest.data(), digest.size(), sodium_bytes(data), data.size(), nullptr, 0);
  return digest;
}

result<void> scrypt_derive(std::span<std::uint8_t> out, std::string_view password,
                           std::span<const std::uint8_t, 32> salt, std::uint64_t ops_limit, std::uint64_t mem_limit) {
  ensure_sodium();
  if (crypto_pwhash_scryptsalsa208sha256(out.data(), out.size(), password.data(), password.size(), salt.data(),
                                         ops_limit, static_cast<std::size_t>(mem_limit)) != 0) {
    return fail("the key could not be derived from the password (out of memory or bad limits)");
  }
  return {};
}

}  // namespace quillbox::base
