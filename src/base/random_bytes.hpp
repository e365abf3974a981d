// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <span>

#include "base/result.hpp"

namespace quillbox::base {

// Fills `out` from the operating system's random source (getrandom on Linux,
// ProcessPrng on Windows). Thread: any. Fails only when the source is unavailable.
result<void> fill_random(std::span<std::byte> out);

}  // namespace quillbox::base
