// SPDX-License-Identifier: MIT
#pragma once
// Which characters separate the names of a path on this system.

namespace quillbox::base {

// True where "\" separates names as "/" does (Windows); false where it is a name character.
// The back end answers (src/gtk/base, src/win32/base). Thread: any.
bool backslash_is_separator() noexcept;

}  // namespace quillbox::base
