// SPDX-License-Identifier: MIT
#pragma once
// The two cryptographic primitives the updater needs, kept behind our own names so nothing else
// sees the crypto library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillbox::base {

// Incremental BLAKE2b with a 64-byte digest (BLAKE2b-512, no key). Feed any number of chunks,
// then call finish() once; the object is then spent and further calls are a broken invariant.
// Thread: one thread at a time per object.
class Blake2b512 {
 public:
  static constexpr std::size_t digest_size = 64;
  using Digest = std::array<std::uint8_t, digest_size>;

  Blake2b512();
  Blake2b512(const Blake2b512&) = default;
  Blake2b512& operator=(const Blake2b512&) = default;

  void update(std::span<const std::byte> data);
  Digest finish();

  static Digest hash(std::span<const std::byte> data);

 private:
  // Holds the library's hashing state; its size and alignment are checked where it is used.
  alignas(64) std::array<unsigned char, 384> m_state{};
  bool m_finished = false;
};

namespace detail {
// Starts the crypto library once; throws when it cannot start.
void ensure_sodium();
// The library's view of bytes.
inline const unsigned char* sodium_bytes(std::span<const std::byte> data) {
  return reinterpret_cast<const unsigned char*>(data.data());
}
}  // namespace detail

// Checks a detached Ed25519 signature over `message` (any length). Thread: any.
bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::byte> message,
                    std::span<const std::uint8_t, 64> signature);

}  // namespace quillbox::base
