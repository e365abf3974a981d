// SPDX-License-Identifier: MIT
#include "base/url/url_encode_sets.hpp"

namespace quillbox::base::detail {
namespace {

// Percent-encodes and decodes URL text one byte at a time. The byte predicates nest: the control
// set lies within the query set, that within the path set, and that within userinfo, and
// in_encode_set picks or extends one of them for a given EncodeSet. Encoding asks in_encode_set
// about each byte, while decoding takes no set and turns each well-formed escape back into its
// byte.
bool in_c0_control_set(unsigned char b) noexcept { return b <= 0x1F || b > 0x7E; }

bool in_query_set(unsigned char b) noexcept {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}

bool in_path_set(unsigned char b) noexcept { return in_query_set(b) || b == '?' || b == '`' || b == '{' || b == '}'; }

bool in_userinfo_set(unsigned char b) noexcept {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
         b == '|';
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_ascii_hex_digit(char c) noexcept { return hex_value(c) >= 0; }

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  switch (set) {
    case EncodeSet::c0_control: return in_c0_control_set(byte);
    case EncodeSet::fragment:
      // Spelled out instead of built on the query set, because a fragment escapes the backtick but
      // leaves "#" as it is.
      return in_c0_control_set(byte) || byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    case EncodeSet::query: return in_query_set(byte);
    case EncodeSet::special_query: return in_query_set(byte) || byte == '\'';
    case EncodeSet::path: return in_path_set(byte);
    case EncodeSet::userinfo: return in_userinfo_set(byte);
    case EncodeSet::component:
      // The range "$" to "&" takes in "%", so component is the one set that escapes existing
      // escapes: "%41" becomes "%2541" here and stays "%41" under the others.
      return in_userinfo_set(byte) || (byte >= '$' && byte <= '&') || byte == '+' || byte == ',';
  }
  return true;
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (in_encode_set(b, set)) {
      out.push_back('%');
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, set);
  return out;
}

std::string url_percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // The output is not scanned again, so "%2541" gives "%41" and not "A".
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace quillbox::base::detail
