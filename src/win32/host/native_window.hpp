// SPDX-License-Identifier: MIT
#pragma once
// The Win32 window behind a window of this back end, for the back end's other parts.

#include <windows.h>

#include "host/window_host.hpp"

namespace quillbox::host::win32 {

// Null once the window is destroyed. Thread: UI.
HWND native_window(const WindowHost& window);

}  // namespace quillbox::host::win32
