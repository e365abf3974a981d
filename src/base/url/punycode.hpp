// SPDX-License-Identifier: MIT
#pragma once
// Punycode (RFC 3492), the Bootstring encoding of internationalized domain labels.
// Works on one label without the "xn--" prefix. Thread: any.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base {

// Encodes code points as Punycode; basic code points are copied in their given case.
// Fails on overflow (labels far longer than any DNS name) or on a surrogate code point.
result<std::string> punycode_encode(std::u32string_view input);

// Decodes Punycode back to code points. Fails on a non-basic input character, an invalid digit,
// a truncated number, overflow, or a decoded value that is a surrogate or past U+10FFFF.
result<std::u32string> punycode_decode(std::string_view input);

}  // namespace quillbox::base
