// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 <-> code point conversion for text that crosses the URL and domain code, and paths as
// UTF-8 text.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillbox::base {

// Decodes UTF-8; every ill-formed sequence (overlong form, surrogate, truncation, stray
// continuation byte) becomes one U+FFFD, as the Encoding Standard's decoder does. Thread: any.
std::u32string utf8_decode(std::string_view text);

// Encodes code points as UTF-8; surrogates and values past U+10FFFF become U+FFFD. Thread: any.
std::string utf8_encode(std::u32string_view code_points);
void utf8_append(std::string& out, char32_t code_point);

// Replaces every ill-formed sequence with U+FFFD; well-formed text comes back unchanged.
std::string utf8_sanitize(std::string_view text);
// True when `text` is well-formed UTF-8 (what utf8_sanitize leaves unchanged), without copying.
bool is_utf8(std::string_view text) noexcept;

// Paths travel as UTF-8 text on every platform; the narrow native encoding of Windows is not
// UTF-8, so neither path(std::string) nor path::string() will do there. Thread: any.
std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);
// With forward slashes as separators.
std::string generic_path_utf8(const std::filesystem::path& path);

}  // namespace quillbox::base
