// SPDX-License-Identifier: MIT
#pragma once
// Z85, the ZeroMQ base-85 text encoding (ZeroMQ RFC 32): each 4 bytes, read as a big-endian
// 32-bit number, become 5 characters of "0-9a-zA-Z.-:+=^!/*?&<>()[]{}@%$#", most significant first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base {

// Fails when the length is not a multiple of 4 (Z85 has no padding). Thread: any.
result<std::string> z85_encode(std::span<const std::uint8_t> bytes);
result<std::string> z85_encode(std::span<const std::byte> bytes);

// Fails when the length is not a multiple of 5, on a character outside the alphabet, or on a
// group whose value exceeds 32 bits. Thread: any.
result<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace quillbox::base
