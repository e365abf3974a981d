// SPDX-License-Identifier: MIT
// Z85: bytes of a length divisible by 4 encode and decode back to themselves; any text the decoder
// accepts encodes back to the same text; other lengths are refused.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/z85.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::base;
  const std::span<const std::uint8_t> bytes(data, size);
  auto encoded = z85_encode(bytes);
  if (size % 4 != 0) {
    if (encoded) __builtin_trap();
  } else {
    if (!encoded || encoded->size() != size / 4 * 5) __builtin_trap();
    auto decoded = z85_decode(*encoded);
    if (!decoded || !std::equal(decoded->begin(), decoded->end(), bytes.begin(), bytes.end())) __builtin_trap();
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto back = z85_decode(text);
  if (size % 5 != 0 && back) __builtin_trap();
  if (back) {
    auto again = z85_encode(std::span<const std::uint8_t>(*back));
    if (!again || *again != text) __builtin_trap();
  }
  return 0;
}
