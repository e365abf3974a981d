// SPDX-License-Identifier: MIT
#pragma once
// The page script that sends blank-target and Ctrl/Shift-clicked links of the four openable
// protocols (http, https, mailto, tel) to "plugin:opener|open_url" instead of a new window.

#include <string_view>

namespace quillbox::opener {

// The script text, for the window host's script list after the drag-region script. It needs
// the bridge's `invoke` (window.__BRIDGE_INTERNALS__) at click time. Thread: any.
std::string_view link_script();

}  // namespace quillbox::opener
