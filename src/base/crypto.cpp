// SPDX-License-Identifier: MIT
#include "base/crypto.hpp"

#include <sodium.h>

#include <stdexcept>

namespace quillbox::base {

// Wraps libsodium for BLAKE2b-512 hashing and Ed25519 signature checks. The Blake2b512 constructor
// and ed25519_verify both run ensure_sodium before touching the library, so update and finish can
// rely on it having started. The hashing state lives as raw bytes inside the object, and finish
// marks that object spent.
void detail::ensure_sodium() {
  // sodium_init is idempotent and thread-safe; the static only saves the repeated calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the crypto library could not be initialised");
}

namespace {

crypto_generichash_state* state_of(std::array<unsigned char, 384>& storage) {
  // The header reserves plain bytes without seeing the library's type, so a state that outgrows
  // them stops the build here instead of overrunning the member.
  static_assert(sizeof(crypto_generichash_state) <= 384);
  static_assert(alignof(crypto_generichash_state) <= 64);
  return reinterpret_cast<crypto_generichash_state*>(storage.data());
}

}  // namespace

Blake2b512::Blake2b512() {
  detail::ensure_sodium();
  crypto_generichash_init(state_of(m_state), nullptr, 0, digest_size);
}

void Blake2b512::update(std::span<const std::byte> data) {
  if (m_finished) throw std::logic_error("Blake2b512::update after finish");
  crypto_generichash_update(state_of(m_state), detail::sodium_bytes(data), data.size());
}

Blake2b512::Digest Blake2b512::finish() {
  if (m_finished) throw std::logic_error("Blake2b512::finish called twice");
  // Finalising uses up the state. A copy taken before this point has its own state and flag and
  // can still be fed.
  m_finished = true;
  Digest digest{};
  crypto_generichash_final(state_of(m_state), digest.data(), digest.size());
  return digest;
}

Blake2b512::Digest Blake2b512::hash(std::span<const std::byte> data) {
  Blake2b512 hasher;
  hasher.update(data);
  return hasher.finish();
}

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::byte> message,
                    std::span<const std::uint8_t, 64> signature) {
  detail::ensure_sodium();
  return crypto_sign_verify_detached(signature.data(), detail::sodium_bytes(message), message.size(),
                                     public_key.data()) == 0;
}

}  // namespace quillbox::base
