// SPDX-License-Identifier: MIT
#pragma once
// Native error codes become display text here, at the edge of the Win32 back end.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbox::host::win32 {

// The system's message for a Win32 error code, followed by " (os error N)". Thread: any.
std::string system_error_text(std::uint32_t code);

// `what` + ": " + the text of GetLastError(). Call right after the failing function. Thread: any.
std::string last_error_text(std::string_view what);

}  // namespace quillbox::host::win32
