// SPDX-License-Identifier: MIT
#include "tools/release/password_prompt.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace quillbox::release {

// Asks on the terminal with echo switched off and puts the saved settings back after one line. The
// prompt goes to stderr, which keeps stdout for results. End of input gives an empty string.
result<std::string> prompt_password(std::string_view prompt) {
  if (!::isatty(STDIN_FILENO)) return fail("no terminal to ask for the password on: use --password-file");
  termios saved{};
  ::tcgetattr(STDIN_FILENO, &saved);
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::cerr << prompt << std::flush;
  std::string line;
  std::getline(std::cin, line);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The user's Enter was not echoed, so the line is ended here.
  std::cerr << '\n';
  return line;
}

}  // namespace quillbox::release
