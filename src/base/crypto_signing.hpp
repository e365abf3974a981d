// SPDX-License-Identifier: MIT
#pragma once
// The primitives that making signatures needs beyond checking them (crypto.hpp): Ed25519 key
// pairs and signing, BLAKE2b-256 and scrypt, behind our own names like the rest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base {

struct Ed25519KeyPair {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};  // seed followed by the public key
};

// A fresh key pair from the system's random source. Thread: any.
Ed25519KeyPair ed25519_generate();

// Detached Ed25519 signature over `message`. Thread: any.
std::array<std::uint8_t, 64> ed25519_sign(std::span<const std::uint8_t, 64> secret_key,
                                          std::span<const std::byte> message);

// The public half held in the last 32 bytes of a secret key, recomputed from its seed, so a
// key whose halves disagree is caught before it signs anything. Thread: any.
std::array<std::uint8_t, 32> ed25519_public_of(std::span<const std::uint8_t, 64> secret_key);

// BLAKE2b with a 32-byte digest, no key. Thread: any.
std::array<std::uint8_t, 32> blake2b_256(std::span<const std::byte> data);

// scrypt (XSalsa20/8, SHA-256) stretching `password` into `out`. `ops_limit` and `mem_limit`
// are the library's cost parameters (operations and bytes). Fails when the library refuses
// them or runs out of memory. Thread: any.
result<void> scrypt_derive(std::span<std::uint8_t> out, std::string_view password,
                           std::span<const std::uint8_t, 32> salt, std::uint64_t ops_limit, std::uint64_t mem_limit);

}  // namespace quillbox::base
