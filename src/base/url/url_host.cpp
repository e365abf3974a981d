// SPDX-License-Identifier: MIT
#include "base/url/url_host.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/url/url_domain.hpp"
#include "base/url/url_encode_sets.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {
namespace {

// Turns the host part of a URL into its serialized text, or fails with a short reason. parse_host
// chooses the path: bracketed input goes through parse_ipv6 and serialize_ipv6, an opaque host is
// only checked and percent-encoded, and other input is percent-decoded, converted by
// domain_to_ascii and checked for forbidden characters. A domain whose last label looks numeric
// must then parse as IPv4 and is written back in dotted form, so different spellings of one
// address give the same text.
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result holds at least one part, so callers may use back() unchecked. Empty parts are kept:
// "1." gives "1" and "".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values saturate just past 2^32, which is enough to reject every oversized part.
constexpr std::uint64_t ipv4_saturation = (std::uint64_t{1} << 32) + 1;

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : input) {
    int digit = -1;
    if (radix == 16) {
      digit = hex_digit(c);
    } else if (is_digit(c)) {
      digit = c - '0';
      if (digit >= radix) digit = -1;
    }
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping after each digit keeps the next multiplication far from 64-bit overflow, while the
    // clamped value still exceeds the largest limit in parse_ipv4.
    if (value > ipv4_saturation) value = ipv4_saturation;
  }
  return value;
}

result<std::string> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(c)) return fail("invalid host code point");
  }
  // "%" is neither a forbidden host character nor in the control set, so escapes already in the
  // host pass through undecoded: "%41" stays "%41".
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

bool is_forbidden_host_code_point(char c) noexcept {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool is_forbidden_domain_code_point(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || b <= 0x1F || b == '%' || b == 0x7F;
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    // Catches labels such as "09", which parse_ipv4_number refuses as octal. They still count as
    // numbers, so parse_host sends them to parse_ipv4, which fails, instead of keeping them as
    // names.
    bool all_digits = true;
    for (const char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return fail("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("invalid IPv4 address");
  }
  // The last part fills all the bytes that the earlier parts leave: with 4 parts the limit is 2^8,
  // with 2 parts 2^24, with 1 part 2^32. There are one to four numbers here, which keeps the shift
  // between 8 and 32.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("invalid IPv4 address");
  std::uint64_t address = numbers.back();
  // "1.2.3" gives 3 + (1 << 24) + (2 << 16) = 0x01020003, which is 1.2.0.3.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

// Fills the address from the left, with piece as the next free slot. A "::" uses up one slot,
// since it stands for at least one zero piece, and compress remembers the slot after it. Pieces
// written from there on are moved to the right end once the text is used up.
result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&] { return p >= input.size(); };
  const auto invalid = [] { return fail("invalid IPv6 address"); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid();
    p += 2;
    compress = ++piece;
  }
  while (!at_end()) {
    if (piece == 8) return invalid();
    if (at(p) == ':') {
      if (compress) return invalid();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end() && hex_digit(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(at(p)));
      ++p;
      ++length;
    }
    if (!at_end() && at(p) == '.') {
      if (length == 0) return invalid();
      // The digits just read as hexadecimal are really the first decimal number, so step back and
      // read them again. An embedded IPv4 address fills two pieces, hence at most six before it.
      p -= length;
      if (piece > 6) return invalid();
      int numbers_seen = 0;
      while (!at_end()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return invalid();
          }
        }
        if (at_end() || !is_digit(at(p))) return invalid();
        while (!at_end() && is_digit(at(p))) {
          const auto number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return invalid();
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return invalid();
          ++p;
        }
        // Two numbers share one piece: 1 then 2 gives 0x0001, then 0x0102. The slot moves on after
        // the second and fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid();
      break;
    }
    if (!at_end() && at(p) == ':') {
      ++p;
      // A single colon must be followed by more text. In "1::" the second colon is still unread
      // here, so that form passes.
      if (at_end()) return invalid();
    } else if (!at_end()) {
      return invalid();
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // "1::2" leaves 1 in slot 0 and 2 in slot 2, with compress 2 and piece 3. One swap is due, so
    // slots 7 and 2 trade places, giving 1:0:0:0:0:0:0:2. Working from the right keeps the moved
    // pieces in order.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid();
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is the one written as "::".
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // Past slot 0 the piece before has already written its ":", so one more completes the "::".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    unsigned value = address[i];
    do {
      piece.insert(piece.begin(), digits[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return fail("invalid IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return unexpected(std::move(address).error());
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  // Percent-decoded bytes that are not UTF-8 become U+FFFD, which no domain may hold.
  const std::string domain = utf8_sanitize(url_percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return unexpected(std::move(ascii).error());
  // Checked after decoding and mapping, since those can produce forbidden characters: "a%2Fb"
  // becomes "a/b", and "%2541" decodes once to "%41", whose "%" is refused.
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(c)) return fail("invalid domain character");
  }
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return unexpected(std::move(address).error());
    return serialize_ipv4(*address);
  }
  return std::move(*ascii);
}

}  // namespace quillbox::base::detail
