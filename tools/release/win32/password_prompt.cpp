// SPDX-License-Identifier: MIT
#include "tools/release/password_prompt.hpp"

#include <windows.h>

#include <iostream>

namespace quillbox::release {

// Reads one line with console echo off, then restores the mode it found. GetConsoleMode fails on a
// pipe or file, so redirected input is refused before the prompt appears.
result<std::string> prompt_password(std::string_view prompt) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return fail("no terminal to ask for the password on: use --password-file");
  }
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::cerr << prompt << std::flush;
  std::string line;
  std::getline(std::cin, line);
  SetConsoleMode(input, mode);
  // With echo off, Enter did not move the cursor to a new line.
  std::cerr << '\n';
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

}  // namespace quillbox::release
