// SPDX-License-Identifier: MIT
#pragma once
// The opener's names for the program's one UTF-8 <-> UTF-16 conversion and error rendering.

#include "win32/base/system_error.hpp"
#include "win32/base/wide_text.hpp"

namespace quillbox::opener::win32 {

using base::win32::system_error_text;
using base::win32::to_utf8;
using base::win32::to_wide;

}  // namespace quillbox::opener::win32
