// SPDX-License-Identifier: MIT
#include "tools/release/process_arguments.hpp"

namespace quillbox::release {

// Copies argv, program name included, into strings that own their text.
std::vector<std::string> process_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace quillbox::release
