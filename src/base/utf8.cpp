// SPDX-License-Identifier: MIT
#include "base/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace quillbox::base {
namespace {

// Converts between UTF-8 bytes and code points, and between UTF-8 text and filesystem paths. One
// strict reader, which takes a position and moves it forward, serves decoding, repair and
// validation, so the three agree on what is ill-formed. One appending encoder serves the other
// direction and writes the replacement character for values UTF-8 cannot carry. The path functions
// only re-type bytes and leave the conversion to the standard library.
constexpr char32_t replacement = U'\uFFFD';

// Reads one code point starting at `pos` and advances `pos`; ill-formed input yields U+FFFD and
// consumes the maximal subpart, so that decoding never stalls and never skips a valid sequence.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  // The caller must ensure that pos is below text.size(), as all three loops here do.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int needed = 0;
  char32_t value = 0;
  // These bounds are narrowed only for the first continuation byte, then reset to the full range.
  // E0 needs at least A0, or the value would fit in two bytes; ED stops at 9F, since ED A0 80
  // would be the surrogate U+D800.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return replacement;
  }
  for (int i = 0; i < needed; ++i) {
    if (pos >= text.size()) return replacement;
    const auto byte = static_cast<unsigned char>(text[pos]);
    // The offending byte is not consumed, so E2 41 yields U+FFFD and then "A".
    if (byte < lower || byte > upper) return replacement;
    lower = 0x80;
    upper = 0xBF;
    // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte & 0x3Fu);
    ++pos;
  }
  return value;
}

}  // namespace

std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so this reservation is always enough.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_code_point(text, pos));
  return out;
}

void utf8_append(std::string& out, char32_t code_point) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) code_point = replacement;
  const auto cp = static_cast<std::uint32_t>(code_point);
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t cp : code_points) utf8_append(out, cp);
  return out;
}

std::string utf8_sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    // A U+FFFD spelled out in the text also lands here and is written back as the same three
    // bytes.
    if (cp == replacement) {
      utf8_append(out, cp);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

bool is_utf8(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    // A U+FFFD that the text spells out itself is well-formed.
    if (next_code_point(text, pos) == replacement && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::filesystem::path utf8_path(std::string_view text) {
  // char8_t tells std::filesystem::path that the text is UTF-8, whatever the narrow encoding is.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string generic_path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace quillbox::base
