// SPDX-License-Identifier: MIT
#include "base/random_bytes.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/random.h>

namespace quillbox::base {

// Fills the span from the kernel's generator, looping because getrandom may return fewer bytes
// than asked; an empty span succeeds without a call.
result<void> fill_random(std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      // Interrupted before any byte arrived: filled is unchanged, so the same range is retried.
      if (errno == EINTR) continue;
      return fail(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace quillbox::base
