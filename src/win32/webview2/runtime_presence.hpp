// SPDX-License-Identifier: MIT
#pragma once
// Whether a web-view runtime is available to this process, decided once when the window system
// starts and read when a web view is created.

namespace quillbox::host::win32::webview2 {

// Asks the runtime search for an available version (no browser folder given beyond what the
// loader's own overrides name) and records the answer. Thread: UI, once, before any web view.
void check_runtime_presence();

// The recorded answer; false before check_runtime_presence() ran. Thread: any.
bool runtime_present();

}  // namespace quillbox::host::win32::webview2
