// SPDX-License-Identifier: MIT
#include "win32/webview2/webview2_error.hpp"

#include <cstdio>
#include <string_view>

#include "win32/base/system_error.hpp"

namespace quillbox::host::win32::webview2 {

// Builds error text that is never blank: when the system message comes back empty, the code itself
// is printed, padded to eight hex digits, so 5 would read "unknown error 0x00000005".
std::string hresult_text(HRESULT hr) {
  std::string text = base::win32::system_message(static_cast<std::uint32_t>(hr));
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    text = std::string("unknown error ") + code;
  }
  return text;
}

quillbox::error webview2_error(HRESULT hr) { return quillbox::error("WebView2 error: " + hresult_text(hr)); }

}  // namespace quillbox::host::win32::webview2
