// SPDX-License-Identifier: MIT
#pragma once
// Percent-encoding with a caller-chosen set of bytes to encode, and percent-decoding.
// Byte-oriented: UTF-8 text is encoded byte by byte, which is what URLs expect.

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillbox::base {

// A set of byte values; the bytes that percent_encode replaces by "%XX". Immutable-style
// builders, usable in constant expressions:
//   constexpr auto version_set = PercentEncodeSet::controls().with('+');
class PercentEncodeSet {
 public:
  constexpr PercentEncodeSet() = default;

  constexpr bool contains(unsigned char byte) const noexcept { return (m_bits[byte >> 6] >> (byte & 63u)) & 1u; }
  constexpr PercentEncodeSet with(unsigned char byte) const noexcept {
    PercentEncodeSet out = *this;
    out.m_bits[byte >> 6] |= std::uint64_t{1} << (byte & 63u);
    return out;
  }
  constexpr PercentEncodeSet with(std::string_view bytes) const noexcept {
    PercentEncodeSet out = *this;
    for (const char c : bytes) out = out.with(static_cast<unsigned char>(c));
    return out;
  }
  constexpr PercentEncodeSet without(unsigned char byte) const noexcept {
    PercentEncodeSet out = *this;
    out.m_bits[byte >> 6] &= ~(std::uint64_t{1} << (byte & 63u));
    return out;
  }
  constexpr PercentEncodeSet without(std::string_view bytes) const noexcept {
    PercentEncodeSet out = *this;
    for (const char c : bytes) out = out.without(static_cast<unsigned char>(c));
    return out;
  }

  // Bytes 0x00 to 0x1F, 0x7F and 0x80 to 0xFF: everything that is not printable ASCII.
  static constexpr PercentEncodeSet controls() noexcept {
    PercentEncodeSet out;
    for (unsigned b = 0; b < 0x20; ++b) out = out.with(static_cast<unsigned char>(b));
    for (unsigned b = 0x7F; b < 0x100; ++b) out = out.with(static_cast<unsigned char>(b));
    return out;
  }
  // Every byte except A-Z a-z 0-9 and - _ . ! ~ * ' ( ): the set of the page's
  // encodeURIComponent, safe for one URL query value or path segment.
  static constexpr PercentEncodeSet component() noexcept {
    PercentEncodeSet out;
    for (unsigned b = 0; b < 0x100; ++b) out = out.with(static_cast<unsigned char>(b));
    out = out.without("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()");
    return out;
  }

  friend constexpr bool operator==(const PercentEncodeSet&, const PercentEncodeSet&) = default;

 private:
  std::array<std::uint64_t, 4> m_bits{};
};

namespace detail {
void append_percent_escape(std::string& out, unsigned char byte);
}  // namespace detail

// Copies `bytes`, writing each byte for which `should_encode(byte)` is true as "%" and two
// upper-case hexadecimal digits. Thread: any.
template <class Predicate>
requires std::predicate<Predicate&, unsigned char> std::string percent_encode(std::string_view bytes,
                                                                              Predicate should_encode) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (should_encode(byte)) {
      detail::append_percent_escape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

// The same with a byte set, e.g. percent_encode(value, PercentEncodeSet::component()).
std::string percent_encode(std::string_view bytes, const PercentEncodeSet& set);

// Replaces each "%" followed by two hexadecimal digits (either case) by that byte. A "%" without
// two hex digits after it is kept as it is; "+" is not turned into a space. The result is
// bytes: it need not be valid UTF-8. Thread: any.
std::string percent_decode(std::string_view text);

}  // namespace quillbox::base
