// SPDX-License-Identifier: MIT
#include "base/base64.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "base/symbol_table.hpp"

namespace quillbox::base {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
using detail::not_a_symbol;
constexpr auto decode_table = detail::make_symbol_table(alphabet);

std::string invalid_symbol(unsigned char c, std::size_t offset) {
  return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}

std::string encode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (const std::size_t rest = size - i; rest != 0) {
    std::uint32_t n = std::uint32_t{data[i]} << 16;
    if (rest == 2) n |= std::uint32_t{data[i + 1]} << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

template <class Bytes>
result<Bytes> decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return fail("Invalid input length " + std::to_string(text.size()) + ", expected a multiple of 4.");
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  // With the length a multiple of 4, a third "=" or one before the end shows up below as an
  // invalid symbol, so the padding needs no check of its own.
  const std::size_t data_end = text.size() - padding;

  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t accumulator = 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::uint8_t value = decode_table[c];
    if (value == not_a_symbol) return fail(invalid_symbol(c, i));
    accumulator = (accumulator << 6) | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<typename Bytes::value_type>((accumulator >> bits) & 0xFF));
      accumulator &= (1u << bits) - 1;
    }
  }
  // Canonical form: the bits of the last symbol that carry no byte must be zero.
  if (accumulator != 0) {
    const auto last = static_cast<unsigned char>(text[data_end - 1]);
    return fail("Invalid last symbol " + std::to_string(last) + ", offset " + std::to_string(data_end - 1) + ".");
  }
  return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes.data(), bytes.size()); }

std::string base64_encode(std::string_view bytes) {
  // Reading chars as unsigned bytes is the one reinterpretation the language allows for this.
  return encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  return decode<std::vector<std::uint8_t>>(text);
}

result<std::string> base64_decode_to_string(std::string_view text) { return decode<std::string>(text); }

}  // namespace quillbox::base
