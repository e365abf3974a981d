// SPDX-License-Identifier: MIT
#pragma once
// The back end's name for the program's one UTF-8 <-> UTF-16 conversion.

#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {

using base::win32::to_utf8;
using base::win32::to_wide;

}  // namespace quillbox::host::win32
