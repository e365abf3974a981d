// SPDX-License-Identifier: MIT
#include "base/url/punycode.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quillbox::base {
namespace {

// Converts one label between code points and Punycode, where ASCII characters stand first and
// every other character becomes a variable-length number telling how far to advance a (code point,
// position) state. Encoder and decoder walk the same states in opposite directions and share the
// digit, threshold and bias helpers. They must update the bias identically after each character,
// or later digits would be read with the wrong thresholds. Arithmetic is 32-bit unsigned and would
// wrap silently, so the growing values are checked before they are changed. These constants are
// the parameters fixed by RFC 3492, and changing one breaks compatibility.
constexpr std::uint32_t base = 36;
constexpr std::uint32_t t_min = 1;
constexpr std::uint32_t t_max = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr std::uint32_t max_value = std::numeric_limits<std::uint32_t>::max();

// Picks the bias for the next number from the size of the last one. The first delta is usually far
// larger than later ones, so it is divided by damp instead of 2. With delta 2000 and 4 points, not
// the first: 1000 + 250 = 1250, one division by 35 leaves 35, and the result is 36 + 1260 / 73 =
// 53.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / damp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((base - t_min) * t_max) / 2) {
    delta /= base - t_min;
    k += base;
  }
  return k + (((base - t_min + 1) * delta) / (delta + skew));
}

char encode_digit(std::uint32_t d) {
  // 0..25 are "a".."z", 26..35 are "0".."9"; lowercase keeps the output canonical for DNS.
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint32_t decode_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  // An out-of-range digit marks an invalid character; the decoder tests for it.
  return base;
}

// A digit below the threshold ends a number. With bias 90, k = 36 and 72 give 1, k = 108 gives 18
// and k = 144 gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return t_min;
  if (k >= bias + t_max) return t_max;
  return k - bias;
}

}  // namespace

result<std::string> punycode_encode(std::u32string_view input) {
  std::string output;
  for (const char32_t c : input) {
    if (c >= 0xD800 && c <= 0xDFFF) return fail("invalid code point for punycode");
    if (c > 0x10FFFF) return fail("invalid code point for punycode");
    if (c < 0x80) output.push_back(static_cast<char>(c));
  }
  // Only ASCII has been written so far, so the output size is also the number of characters
  // handled.
  const auto basic_count = static_cast<std::uint32_t>(output.size());
  std::uint32_t handled = basic_count;
  if (basic_count > 0) output.push_back('-');

  std::uint32_t n = initial_n;
  std::uint32_t delta = 0;
  std::uint32_t bias = initial_bias;
  const auto total = static_cast<std::uint32_t>(input.size());
  while (handled < total) {
    // Everything below n is already encoded, so the smallest value at or above n comes next.
    std::uint32_t m = max_value;
    for (const char32_t c : input) {
      const auto cp = static_cast<std::uint32_t>(c);
      if (cp >= n && cp < m) m = cp;
    }
    if (m - n > (max_value - delta) / (handled + 1)) return fail("punycode overflow");
    // Skipping one code point value passes handled + 1 insertion positions. For "bücher" that is
    // (252 - 128) * 6 = 744, and the "b" before the "ü" makes it 745.
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      const auto cp = static_cast<std::uint32_t>(c);
      if (cp < n) {
        if (delta == max_value) return fail("punycode overflow");
        ++delta;
      }
      if (cp == n) {
        std::uint32_t q = delta;
        // Writes delta least significant digit first. With bias 72, 745 gives digits 10, 21 and 0,
        // so "bücher" ends as "bcher-kva".
        for (std::uint32_t k = base;; k += base) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t) break;
          output.push_back(encode_digit(t + (q - t) % (base - t)));
          q = (q - t) / (base - t);
        }
        output.push_back(encode_digit(q));
        bias = adapt(delta, handled + 1, handled == basic_count);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return output;
}

result<std::u32string> punycode_decode(std::string_view input) {
  std::u32string output;
  // The last hyphen is the delimiter, since the ASCII part may hold hyphens and the digits may
  // not.
  std::size_t basic_end = input.rfind('-');
  if (basic_end == std::string_view::npos) basic_end = 0;
  for (std::size_t i = 0; i < basic_end; ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c >= 0x80) return fail("invalid punycode");
    output.push_back(c);
  }

  std::uint32_t n = initial_n;
  std::uint32_t i = 0;
  std::uint32_t bias = initial_bias;
  // A hyphen at index 0 is not skipped: it is read as a digit and refused.
  std::size_t pos = basic_end > 0 ? basic_end + 1 : 0;
  while (pos < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (pos >= input.size()) return fail("invalid punycode");
      const std::uint32_t digit = decode_digit(input[pos++]);
      if (digit >= base) return fail("invalid punycode");
      if (digit > (max_value - i) / w) return fail("punycode overflow");
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > max_value / (base - t)) return fail("punycode overflow");
      w *= base - t;
    }
    const auto length = static_cast<std::uint32_t>(output.size() + 1);
    // After an insertion i is at least 1, so zero marks the first number only.
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > max_value - n) return fail("punycode overflow");
    // i counts positions across successive code points: the quotient moves n and the remainder is
    // the place to insert. For "bcher-kva", 745 / 6 adds 124 to 0x80, giving "ü", and 745 % 6 puts
    // it at index 1.
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || n < 0x80) return fail("invalid punycode");
    output.insert(output.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    // The next search starts after the inserted character, matching the encoder's scan order.
    ++i;
  }
  return output;
}

}  // namespace quillbox::base
