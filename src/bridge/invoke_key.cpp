// SPDX-License-Identifier: MIT
#include "bridge/invoke_key.hpp"

#include <array>
#include <span>

#include "base/random_bytes.hpp"
#include "base/z85.hpp"

namespace quillbox::bridge {

// Fills a fixed buffer with random bytes and encodes it, passing on the error if filling fails;
// Z85 turns 4 bytes into 5 characters.
result<std::string> generate_invoke_key() {
  std::array<std::byte, invoke_key_bytes> bytes{};
  if (auto filled = base::fill_random(bytes); !filled) return unexpected(filled.error());
  return base::z85_encode(std::span<const std::byte>(bytes));
}

}  // namespace quillbox::bridge
