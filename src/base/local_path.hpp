// SPDX-License-Identifier: MIT
#pragma once
// Telling a path of a file on this machine from one that reaches a device, a pipe or another
// machine, from the text alone, so that such paths are refused before any system call sees
// them (a network path makes the system connect and offer the user's credentials).

#include <string_view>

namespace quillbox::base {

// True for the "\\?\", "\\.\" and "\??\" namespaces and for "\\server\share": any text that
// starts with two separators ("\" or "/", mixed too) or with "\??\". Thread: any.
bool is_device_or_network_path(std::string_view path) noexcept;

// True when the last name of `path` is one that Windows maps to a device in every folder:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with superscript digits), in any
// case, with or without an extension and trailing dots or spaces. Only Windows back ends ask.
// Thread: any.
bool is_windows_device_name(std::string_view path) noexcept;

}  // namespace quillbox::base
