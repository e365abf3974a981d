// SPDX-License-Identifier: MIT
#pragma once
// Returning memory that start-up work has used and will not use again.

#include <span>
#include <string_view>

namespace quillbox::base {

// Hands the free pages of every heap arena back to the system, so that memory used once (the
// start-up update check, for one) does not stay with an idle process. Costs a walk of the free
// lists; call it after such work, not in a loop. Thread: any.
void release_free_memory();

// Drops this process's resident pages of code and read-only data of the loaded shared libraries
// whose file name starts with one of `names` ("libcurl.so", say). For code that ran once: an
// idle process then holds none of it, and a later call faults the pages back in from the page
// cache. Only segments that are never written are touched, so no data and no relocated table
// is lost.
// Returns how many bytes of address range were released. A no-op (0) where the platform's
// loader shares library code between processes by itself. Thread: any.
std::size_t release_library_code(std::span<const std::string_view> names);

}  // namespace quillbox::base
