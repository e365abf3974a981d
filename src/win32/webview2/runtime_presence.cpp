// SPDX-License-Identifier: MIT
#include "win32/webview2/runtime_presence.hpp"

#include <atomic>

#include "win32/webview2/webview2_loader.hpp"

namespace quillbox::host::win32::webview2 {

namespace {

std::atomic<bool> present{false};

}  // namespace

void check_runtime_presence() {
  // A failed search only clears the flag; the user learns of it when a web view is created.
  present.store(get_available_browser_version().has_value(), std::memory_order_relaxed);
}

bool runtime_present() { return present.load(std::memory_order_relaxed); }

}  // namespace quillbox::host::win32::webview2
