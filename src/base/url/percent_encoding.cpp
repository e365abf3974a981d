// SPDX-License-Identifier: MIT
#include "base/url/percent_encoding.hpp"

#include <cstddef>

namespace quillbox::base {
namespace {

// Turns bytes into "%XX" escapes and back. Encoding hands the byte set to the header's template as
// a predicate, and the template calls the escape writer for each match; decoding tests digit pairs
// with the helper below, which gives -1 for a character that is no hex digit.
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace detail {
void append_percent_escape(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += '%';
  // The high four bits come first: 0x2F is written as "%2F".
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}
}  // namespace detail

std::string percent_encode(std::string_view bytes, const PercentEncodeSet& set) {
  return percent_encode(bytes, [&set](unsigned char byte) { return set.contains(byte); });
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%" in either of the last two positions is copied
    // as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // The loop's own step passes the third character. Decoded output is not scanned again:
        // "%2541" gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace quillbox::base
