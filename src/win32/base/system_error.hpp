// SPDX-License-Identifier: MIT
#pragma once
// Win32 error codes as display text, the same in every part of the program.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbox::base::win32 {

// The system's own message for a Win32 error code or HRESULT, without the line break it ends
// with; empty when the system has none. Thread: any.
std::string system_message(std::uint32_t code);

// The system's message for a Win32 error code, followed by " (os error N)". Thread: any.
std::string system_error_text(std::uint32_t code);

// `what` + ": " + the text of GetLastError(). Call right after the failing function. Thread: any.
std::string last_error_text(std::string_view what);

}  // namespace quillbox::base::win32
