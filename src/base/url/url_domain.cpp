// SPDX-License-Identifier: MIT
#include "base/url/url_domain.hpp"

#include <algorithm>
#include <vector>

#include "base/url/punycode.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {
namespace {

enum class Status { valid, mapped, ignored, disallowed };

struct Mapping {
  Status status;
  char32_t to;
};

bool in(char32_t cp, char32_t low, char32_t high) noexcept { return cp >= low && cp <= high; }

// Blocks made mostly of compatibility characters that the IDNA tables map to other text
// (circled and parenthesized letters, ligatures, mathematical letters, ...). Without those
// tables the correct mapping is unknown, so such hosts are refused rather than mis-encoded.
bool needs_compatibility_mapping(char32_t cp) noexcept {
  return in(cp, 0x00A8, 0x00AA) || in(cp, 0x00AF, 0x00B6) || in(cp, 0x00B8, 0x00BE) || in(cp, 0x2070, 0x209F) ||
         in(cp, 0x2100, 0x218F) || in(cp, 0x2460, 0x24FF) || in(cp, 0x2F00, 0x2FDF) || in(cp, 0x3200, 0x33FF) ||
         in(cp, 0xF900, 0xFAFF) || in(cp, 0xFB00, 0xFB4F) || in(cp, 0xFE10, 0xFE6F) || in(cp, 0xFF5F, 0xFFEF) ||
         in(cp, 0x1D400, 0x1D7FF) || in(cp, 0x1F100, 0x1F1E5);
}

bool is_ignored(char32_t cp) noexcept {
  return cp == 0x00AD || cp == 0x034F || in(cp, 0x180B, 0x180F) || cp == 0x200B || cp == 0x2060 || cp == 0x2064 ||
         in(cp, 0xFE00, 0xFE0F) || cp == 0xFEFF || in(cp, 0x1BCA0, 0x1BCA3) || in(cp, 0xE0100, 0xE01EF);
}

bool is_disallowed(char32_t cp) noexcept {
  return in(cp, 0x0080, 0x009F) || in(cp, 0xD800, 0xDFFF) || in(cp, 0xE000, 0xF8FF) || in(cp, 0xFDD0, 0xFDEF) ||
         (cp & 0xFFFE) == 0xFFFE || cp == 0xFFFC || cp == 0xFFFD || in(cp, 0xFFF9, 0xFFFB) || cp >= 0xF0000 ||
         in(cp, 0x200E, 0x200F) || in(cp, 0x2028, 0x202E) || in(cp, 0x2061, 0x2063) || in(cp, 0x2066, 0x206F) ||
         in(cp, 0xE0000, 0xE00FF) || cp > 0x10FFFF ||
         // Joiners are valid only in script contexts this code cannot judge; refusing them is the safe side.
         cp == 0x200C || cp == 0x200D;
}

char32_t simple_lowercase(char32_t cp) noexcept {
  if (in(cp, U'A', U'Z')) return cp + 0x20;
  if (in(cp, 0x00C0, 0x00DE) && cp != 0x00D7) return cp + 0x20;
  if (in(cp, 0x0100, 0x012F) || in(cp, 0x0132, 0x0137) || in(cp, 0x014A, 0x0177)) return cp | 1u;
  if (in(cp, 0x0139, 0x0148) || in(cp, 0x0179, 0x017E)) return (cp & 1u) != 0 ? cp + 1 : cp;
  if (cp == 0x0178) return 0x00FF;
  if (in(cp, 0x0391, 0x03A9) && cp != 0x03A2) return cp + 0x20;
  if (in(cp, 0x0410, 0x042F)) return cp + 0x20;
  if (in(cp, 0x0400, 0x040F)) return cp + 0x50;
  return cp;
}

Mapping map_code_point(char32_t cp) noexcept {
  if (cp < 0x80) {
    const char32_t lower = simple_lowercase(cp);
    return {lower == cp ? Status::valid : Status::mapped, lower};
  }
  if (is_ignored(cp)) return {Status::ignored, 0};
  if (is_disallowed(cp)) return {Status::disallowed, 0};
  if (cp == 0x00A0 || in(cp, 0x2000, 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000) {
    return {Status::mapped, U' '};
  }
  if (cp == 0x3002 || cp == 0xFF61) return {Status::mapped, U'.'};
  if (in(cp, 0xFF01, 0xFF5E)) return {Status::mapped, simple_lowercase(cp - 0xFEE0)};
  if (cp == 0x017F) return {Status::mapped, U's'};
  if (cp == 0x0130 || cp == 0x0149) return {Status::disallowed, 0};  // map to two code points; not handled
  if (needs_compatibility_mapping(cp)) return {Status::disallowed, 0};
  const char32_t lower = simple_lowercase(cp);
  return {lower == cp ? Status::valid : Status::mapped, lower};
}

bool is_combining_mark(char32_t cp) noexcept {
  return in(cp, 0x0300, 0x036F) || in(cp, 0x1AB0, 0x1AFF) || in(cp, 0x1DC0, 0x1DFF) || in(cp, 0x20D0, 0x20FF) ||
         in(cp, 0xFE20, 0xFE2F);
}

bool is_ascii(std::u32string_view label) noexcept {
  for (const char32_t cp : label) {
    if (cp >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::u32string_view label) noexcept { return label.substr(0, 4) == U"xn--"; }

// A label is valid when mapping leaves it unchanged; leading combining marks and a decoded
// label that itself looks like an ACE label are refused as IDNA does.
bool is_valid_label(std::u32string_view label) noexcept {
  if (!label.empty() && is_combining_mark(label.front())) return false;
  if (starts_with_ace_prefix(label)) return false;
  for (const char32_t cp : label) {
    if (cp == U'.') return false;
    if (map_code_point(cp).status != Status::valid) return false;
  }
  return true;
}

// True when some label of a lower-case domain starts with the ACE prefix "xn--".
bool has_ace_label(std::string_view domain) noexcept {
  for (std::size_t start = 0; start <= domain.size();) {
    if (domain.substr(start, 4) == "xn--") return true;
    const std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

}  // namespace

result<std::string> domain_to_ascii(std::string_view domain) {
  // Nearly every host is ASCII: mapping only lowers its case, and only an ACE label needs the
  // full treatment below.
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower(domain);
    for (char& c : lower) c = static_cast<char>(simple_lowercase(static_cast<unsigned char>(c)));
    if (!has_ace_label(lower)) {
      if (lower.empty()) return fail("invalid domain");
      return lower;
    }
  }
  std::u32string mapped;
  for (const char32_t cp : utf8_decode(domain)) {
    const Mapping m = map_code_point(cp);
    switch (m.status) {
      case Status::valid: mapped.push_back(cp); break;
      case Status::mapped: mapped.push_back(m.to); break;
      case Status::ignored: break;
      case Status::disallowed: return fail("invalid domain");
    }
  }

  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = mapped.find(U'.', start);
    const std::u32string_view label =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    if (starts_with_ace_prefix(label)) {
      auto decoded = punycode_decode(utf8_encode(label.substr(4)));
      if (!decoded || decoded->empty() || is_ascii(*decoded) || !is_valid_label(*decoded)) {
        return fail("invalid domain");
      }
      out += utf8_encode(label);
    } else if (is_ascii(label)) {
      out += utf8_encode(label);
    } else {
      if (!is_valid_label(label)) return fail("invalid domain");
      auto encoded = punycode_encode(label);
      if (!encoded) return fail("invalid domain");
      out += "xn--" + *encoded;
    }
    if (dot == std::u32string::npos) break;
    out.push_back('.');
    start = dot + 1;
  }
  if (out.empty()) return fail("invalid domain");
  return out;
}

}  // namespace quillbox::base::detail
