// SPDX-License-Identifier: MIT
#pragma once
// The per-process key that page scripts attach to every command.

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace quillbox::bridge {

inline constexpr std::size_t invoke_key_bytes = 16;
inline constexpr std::size_t invoke_key_length = 20;  // Z85 text of the 16 bytes

// 16 bytes from the operating system's random source, Z85-encoded. Fails only when the random
// source is unavailable. Thread: any.
result<std::string> generate_invoke_key();

}  // namespace quillbox::bridge
