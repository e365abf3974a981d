// SPDX-License-Identifier: MIT
#include "win32/base/system_error.hpp"

#include <windows.h>

#include "win32/base/wide_text.hpp"

namespace quillbox::base::win32 {

std::string system_message(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer) {
    std::wstring_view message(buffer, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
      message.remove_suffix(1);
    text = to_utf8(message);
  }
  if (buffer) LocalFree(buffer);
  return text;
}

std::string system_error_text(std::uint32_t code) {
  std::string text = system_message(code);
  // A code without a message, say 99999, reads "unknown error (os error 99999)".
  if (text.empty()) text = "unknown error";
  return text + " (os error " + std::to_string(code) + ")";
}

std::string last_error_text(std::string_view what) {
  // Taken first, since building the strings could change it.
  const DWORD code = GetLastError();
  return std::string(what) + ": " + system_error_text(code);
}

}  // namespace quillbox::base::win32
