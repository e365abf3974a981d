// SPDX-License-Identifier: MIT
#include "host/win32/webview2/webview2_error.hpp"

#include <cstdio>
#include <string_view>

#include "host/win32/wide_text.hpp"

namespace quillbox::host::win32::webview2 {

// Turns an HRESULT into UTF-8 text, the system's message or else the code in hex, which
// webview2_error then prefixes.
std::string hresult_text(HRESULT hr) {
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address in buffer, hence the cast and the
  // LocalFree below. Inserts such as %1 stay as they are, since no arguments are passed.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer) {
    std::wstring_view message(buffer, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
      message.remove_suffix(1);
    text = to_utf8(message);
  }
  if (buffer) LocalFree(buffer);
  // Also reached when trimming left nothing; an hr of 1 would then read "unknown error
  // 0x00000001".
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    text = std::string("unknown error ") + code;
  }
  return text;
}

quillbox::error webview2_error(HRESULT hr) { return quillbox::error("WebView2 error: " + hresult_text(hr)); }

}  // namespace quillbox::host::win32::webview2
