// SPDX-License-Identifier: MIT
#include "base/free_memory.hpp"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillbox::base {

void release_free_memory() {
#if defined(__GLIBC__)
  // glibc keeps freed memory in each thread's arena until asked; the Windows heap decommits
  // free pages by itself.
  (void)malloc_trim(0);
#endif
}

}  // namespace quillbox::base
