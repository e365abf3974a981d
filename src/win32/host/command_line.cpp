// SPDX-License-Identifier: MIT
#include "win32/host/command_line.hpp"

#include "win32/base/wide_text.hpp"

namespace quillbox::host::win32 {

namespace {

void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are escaped, and so is the quote.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Backslashes before the closing quote are escaped too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring quote_command_line(std::span<const std::string> arguments) {
  std::wstring line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += L' ';
    append_quoted(line, base::win32::to_wide(argument));
  }
  return line;
}

}  // namespace quillbox::host::win32
