// SPDX-License-Identifier: MIT
#pragma once
// The process's arguments as UTF-8 text, on every platform.

#include <string>
#include <vector>

namespace quillbox::release {

// Every argument, the program first. Thread: any.
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace quillbox::release
