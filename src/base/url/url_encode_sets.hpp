// SPDX-License-Identifier: MIT
#pragma once
// The URL Standard's percent-encode sets, and the UTF-8 percent-encoding the URL code needs.
// Input is UTF-8; every byte of a non-ASCII code point is outside the ASCII range and so is
// encoded by every set, which makes byte-wise encoding equal to code-point-wise encoding.

#include <string>
#include <string_view>

namespace quillbox::base::detail {

enum class EncodeSet {
  c0_control,     // C0 controls and everything past "~"
  fragment,       // c0_control plus space " < > `
  query,          // c0_control plus space " # < >
  special_query,  // query plus '
  path,           // query plus ? ` { }
  userinfo,       // path plus / : ; = @ [ \ ] ^ |
  component,      // userinfo plus $ % & + ,
};

// Thread: any.
bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Percent-decodes bytes; a "%" not followed by two hex digits stays as it is.
std::string url_percent_decode(std::string_view text);

bool is_ascii_hex_digit(char c) noexcept;

}  // namespace quillbox::base::detail
