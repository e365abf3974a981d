// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 <-> UTF-16 and system error texts for the opener's Win32 calls.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbox::opener::win32 {

// Invalid sequences become U+FFFD. Thread: any.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// The system's message for a Win32 error code, followed by " (os error N)". Thread: any.
std::string system_error_text(std::uint32_t code);

}  // namespace quillbox::opener::win32
