// SPDX-License-Identifier: MIT
#pragma once
// DPI of windows and monitors, with fallbacks for systems that lack the newer functions, and
// the window frame measured by the system.

#include <windows.h>

#include <cstdint>

#include "host/window_geometry.hpp"

namespace quillbox::host::win32 {

// Makes the process DPI aware, once: per-monitor v2, else per-monitor, else system aware. A
// refusal is not an error (the process may be aware already, e.g. from a manifest).
// Thread: UI, before any window exists.
void make_process_dpi_aware();

// DPI of a window: GetDpiForWindow, else GetDpiForMonitor of its nearest monitor, else the
// device context's LOGPIXELSX when the process is DPI aware, else 96. Thread: UI.
std::uint32_t dpi_for_window(HWND window);

// DPI of a monitor, with the same fallbacks (without a window). Thread: any.
std::uint32_t dpi_for_monitor(HMONITOR monitor);

// The frame that AdjustWindowRectEx adds to an empty client rectangle for these styles.
FrameInsets frame_insets(DWORD style, DWORD ex_style);

}  // namespace quillbox::host::win32
