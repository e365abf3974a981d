// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 <-> UTF-16 for Win32 calls. Invalid sequences become U+FFFD.

#include <string>
#include <string_view>

namespace quillbox::base::win32 {

// Thread: any.
std::wstring to_wide(std::string_view utf8);
// Thread: any.
std::string to_utf8(std::wstring_view utf16);

}  // namespace quillbox::base::win32
