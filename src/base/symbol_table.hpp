// SPDX-License-Identifier: MIT
#pragma once
// Reverse lookup for text encodings with a fixed alphabet (base64, Z85).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillbox::base::detail {

inline constexpr std::uint8_t not_a_symbol = 0xFF;

// Maps each byte to its index in `alphabet`, or not_a_symbol.
constexpr std::array<std::uint8_t, 256> make_symbol_table(std::string_view alphabet) {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = not_a_symbol;
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

}  // namespace quillbox::base::detail
