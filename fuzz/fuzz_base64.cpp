// SPDX-License-Identifier: MIT
// base64: any bytes encode and decode back to themselves, and any text the decoder accepts is the
// one canonical encoding of what it decodes to.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::base;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string encoded = base64_encode(bytes);
  if (encoded.size() != (size + 2) / 3 * 4) __builtin_trap();
  auto decoded = base64_decode(encoded);
  if (!decoded || !std::equal(decoded->begin(), decoded->end(), bytes.begin(), bytes.end())) __builtin_trap();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto back = base64_decode(text)) {
    if (base64_encode(*back) != text) __builtin_trap();
    auto as_string = base64_decode_to_string(text);
    if (!as_string || as_string->size() != back->size()) __builtin_trap();
  } else if (back.error().text.empty()) {
    __builtin_trap();
  }
  return 0;
}
