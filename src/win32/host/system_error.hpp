// SPDX-License-Identifier: MIT
#pragma once
// The back end's name for the program's one rendering of Win32 error codes.

#include "win32/base/system_error.hpp"

namespace quillbox::host::win32 {

using base::win32::last_error_text;
using base::win32::system_error_text;

}  // namespace quillbox::host::win32
