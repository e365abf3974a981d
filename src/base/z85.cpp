// SPDX-License-Identifier: MIT
#include "base/z85.hpp"

#include <array>

#include "base/symbol_table.hpp"

namespace quillbox::base {
namespace {

// Converts between binary data and Z85 text in fixed groups, four bytes to five characters. Both
// public encoders share one template, and the decoder looks characters up in a table built from
// the same alphabet, so the two directions cannot drift apart. Empty input gives empty output
// either way.
constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(z85_alphabet.size() == 85);
using detail::not_a_symbol;
constexpr auto z85_decode_table = detail::make_symbol_table(z85_alphabet);

// Byte is std::uint8_t or std::byte; the static_cast below accepts both.
template <class Byte>
result<std::string> encode(std::span<const Byte> bytes) {
  if (bytes.size() % 4 != 0) {
    return fail("Z85 input length " + std::to_string(bytes.size()) + " is not a multiple of 4");
  }
  std::string out(bytes.size() / 4 * 5, '\0');
  for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = (value << 8) | static_cast<std::uint8_t>(bytes[group * 4 + k]);
    // Remainders come out least significant first, so the group is filled from its end. Bytes 0,
    // 0, 0, 86 give 86 = 1 * 85 + 1 and the text "00011". Five digits suffice for any 32-bit
    // value.
    for (std::size_t k = 5; k-- > 0;) {
      out[group * 5 + k] = z85_alphabet[value % 85];
      value /= 85;
    }
  }
  return out;
}

}  // namespace

result<std::string> z85_encode(std::span<const std::uint8_t> bytes) { return encode(bytes); }
result<std::string> z85_encode(std::span<const std::byte> bytes) { return encode(bytes); }

result<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) {
    return fail("Z85 text length " + std::to_string(text.size()) + " is not a multiple of 5");
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  // Here group is a character offset, not a group number as in encode, so the error messages can
  // use it directly.
  for (std::size_t group = 0; group < text.size(); group += 5) {
    // 64 bits wide, so that a group above the 32-bit limit is still seen as such instead of
    // wrapping.
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const std::uint8_t digit = z85_decode_table[static_cast<unsigned char>(text[group + k])];
      if (digit == not_a_symbol) return fail("invalid Z85 character at offset " + std::to_string(group + k));
      value = value * 85 + digit;
    }
    // Five base-85 digits reach 85^5 - 1, above 2^32 - 1; those groups encode no bytes.
    if (value > 0xFFFF'FFFFu) return fail("Z85 group at offset " + std::to_string(group) + " exceeds 32 bits");
    // Most significant byte first, mirroring encode: "00011" becomes 0, 0, 0, 86.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

}  // namespace quillbox::base
