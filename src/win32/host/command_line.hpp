// SPDX-License-Identifier: MIT
#pragma once
// Building a Windows command line that the C runtime and CommandLineToArgvW split back into
// exactly the given arguments.

#include <span>
#include <string>

namespace quillbox::host::win32 {

// Each argument quoted when it is empty or holds a blank, tab, newline or quote; backslashes
// are doubled only where they precede a quote. Arguments are UTF-8. Thread: any.
std::wstring quote_command_line(std::span<const std::string> arguments);

}  // namespace quillbox::host::win32
