// SPDX-License-Identifier: MIT
#pragma once
// Asking the person at the terminal for a password without showing it.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::release {

// Writes `prompt` to standard error and reads one line from the terminal with echo off. Fails
// when standard input is not a terminal, so scripts must say where the password is. Thread: any.
result<std::string> prompt_password(std::string_view prompt);

}  // namespace quillbox::release
