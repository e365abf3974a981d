// SPDX-License-Identifier: MIT
#pragma once
// Result codes of the web-view runtime become display text here, once, at the edge.

#include <windows.h>

#include <string>

#include "base/result.hpp"

namespace quillbox::host::win32::webview2 {

// The system's message for `hr` without the trailing line break; "unknown error 0x8007xxxx" when
// the system has none. Thread: any.
std::string hresult_text(HRESULT hr);

// "WebView2 error: " + hresult_text(hr). Thread: any.
quillbox::error webview2_error(HRESULT hr);

}  // namespace quillbox::host::win32::webview2
