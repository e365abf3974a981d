// SPDX-License-Identifier: MIT
#pragma once
#pragma GCC system_header
// Encodes test images as PNG with the same Debian single-header library family that decodes them.

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace quillbox::host::services::testing {

inline std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        auto* begin = static_cast<std::uint8_t*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
      },
      &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

}  // namespace quillbox::host::services::testing
