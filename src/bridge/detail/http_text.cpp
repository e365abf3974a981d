// SPDX-License-Identifier: MIT
#include "bridge/detail/http_text.hpp"

#include <cstddef>

namespace quillbox::bridge::detail {
namespace {

// Reads small pieces of HTTP text for the transports without throwing on malformed input: the
// parsers return nullopt, and url_path falls back to "/". The functions share no state and build
// on the small character helpers here. url_path and the trimming helpers return views into the
// caller's text, which must outlive them, while parse_media_type copies the essence into its
// result.
bool is_tchar(char c) noexcept {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
  }
}

bool is_ows(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
  return s;
}

// Returns 0 when the text is empty or starts with a non-token character; callers treat that as a
// missing name or value.
std::size_t token_length(std::string_view s) noexcept {
  std::size_t n = 0;
  while (n < s.size() && is_tchar(s[n])) ++n;
  return n;
}

char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_visible_ascii(std::string_view value) noexcept {
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Accepts tab and 0x20 to 0x7e. DEL, other control characters and bytes from 0x80 up fail; an
    // empty value passes.
    if (!(u == '\t' || (u >= 0x20 && u < 0x7f))) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) noexcept {
  // A single plus sign is allowed: "+7" gives 7, while "+" and "++7" give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is. 4294967295 passes and 4294967296 does not.
    if (value > 0xffffffffULL) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string_view url_path(std::string_view url) noexcept {
  std::size_t start = 0;
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    start = url.find_first_of("/?#", scheme_end + 3);
  } else if (const auto colon = url.find(':'); colon != std::string_view::npos && url.find_first_of("/?#") > colon) {
    start = colon + 1;
  }
  if (start == std::string_view::npos || start >= url.size()) return "/";
  const auto end = url.find_first_of("?#", start);
  const std::string_view path = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return path.empty() ? std::string_view("/") : path;
}

std::optional<MediaType> parse_media_type(std::string_view text) {
  std::string_view s = trim(text);
  const std::size_t type_len = token_length(s);
  // The length test guards the index: for "text" type_len equals the size, and s[type_len] would
  // read past the end.
  if (type_len == 0 || type_len >= s.size() || s[type_len] != '/') return std::nullopt;
  const std::size_t subtype_len = token_length(s.substr(type_len + 1));
  if (subtype_len == 0) return std::nullopt;
  MediaType result;
  result.essence.assign(s.substr(0, type_len + 1 + subtype_len));
  for (char& c : result.essence) c = ascii_lower(c);
  s.remove_prefix(type_len + 1 + subtype_len);
  // Parameters are checked for form and then dropped. Each round takes one ";name=value", so
  // whatever follows a value must be another ";" or the end.
  while (true) {
    s = trim(s);
    if (s.empty()) return result;
    if (s.front() != ';') return std::nullopt;
    s = trim(s.substr(1));
    if (s.empty()) return result;  // a trailing ";" is tolerated
    const std::size_t name_len = token_length(s);
    if (name_len == 0 || name_len >= s.size() || s[name_len] != '=') return std::nullopt;
    s.remove_prefix(name_len + 1);
    if (!s.empty() && s.front() == '"') {
      std::size_t i = 1;
      for (; i < s.size(); ++i) {
        // Steps over the escaped character, so the quote in \" does not close the value. Without a
        // closing quote i reaches the end and the whole type is refused.
        if (s[i] == '\\' && i + 1 < s.size()) {
          ++i;
        } else if (s[i] == '"') {
          break;
        }
      }
      if (i >= s.size()) return std::nullopt;
      s.remove_prefix(i + 1);
    } else {
      const std::size_t value_len = token_length(s);
      if (value_len == 0) return std::nullopt;
      s.remove_prefix(value_len);
    }
  }
}

bool constant_time_equal(std::string_view a, std::string_view b) noexcept {
  // Walks the longer text whatever the contents, so the time depends on the lengths only.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  // A length difference is recorded up front because missing characters are read as 0 below;
  // otherwise "a" would equal "a" followed by a NUL byte.
  unsigned diff = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    // Differences are gathered with OR and there is no early exit, so the time does not reveal
    // where the first mismatch lies.
    diff |= x ^ y;
  }
  return diff == 0;
}

}  // namespace quillbox::bridge::detail
