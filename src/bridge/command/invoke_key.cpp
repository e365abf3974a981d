// SPDX-License-Identifier: MIT
#include "bridge/command/invoke_key.hpp"

#include <array>
#include <span>

#include "base/random_bytes.hpp"
#include "base/z85.hpp"

namespace quillbox::bridge {

// Draws 16 random bytes and encodes them as Z85, which turns each 4 bytes into 5 characters, hence
// 20; a failure of either step is returned instead.
result<InvokeKey> InvokeKey::generate() {
  std::array<std::byte, byte_count> bytes{};
  if (auto filled = base::fill_random(bytes); !filled) return unexpected(std::move(filled).error());
  auto text = base::z85_encode(std::span<const std::byte>(bytes));
  if (!text) return unexpected(std::move(text).error());
  return InvokeKey(std::move(*text));
}

}  // namespace quillbox::bridge
