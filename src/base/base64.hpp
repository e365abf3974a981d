// SPDX-License-Identifier: MIT
#pragma once
// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base {

// Encodes with padding, no line breaks. Thread: any.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Decodes canonical padded base64 only: the length is a multiple of 4, "=" appears only as the
// last one or two characters of the text, and the unused low bits of the last symbol are zero,
// so each byte string has exactly one accepted encoding. No blanks or line breaks are skipped.
// Failure texts name the problem and its byte offset, e.g. "Invalid symbol 33, offset 4.".
// Thread: any.
result<std::vector<std::uint8_t>> base64_decode(std::string_view text);
// The same, returning the bytes as a string (for decoded text such as a key file).
result<std::string> base64_decode_to_string(std::string_view text);

}  // namespace quillbox::base
