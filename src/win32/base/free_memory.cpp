// SPDX-License-Identifier: MIT
#include "base/free_memory.hpp"

namespace quillbox::base {

// The Windows heap decommits free pages by itself.
void release_free_memory() {}

// The loader shares the code of a DLL between processes and pages it out by itself.
std::size_t release_library_code(std::span<const std::string_view>) { return 0; }

}  // namespace quillbox::base
