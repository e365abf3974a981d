// SPDX-License-Identifier: MIT
#pragma once
#include "base/result.hpp"

namespace quillbox::host {

// Connects to the window system once, before any window or event loop exists (on Windows this
// also makes the process DPI aware). Fails when no display can be opened. Thread: UI.
result<void> init_window_system();

}  // namespace quillbox::host
