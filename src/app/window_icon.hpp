// SPDX-License-Identifier: MIT
#pragma once
// The default window icon, drawn at start-up instead of decoded from a file.

#include <cstdint>
#include <vector>

namespace quillbox::app {

// 8-bit RGBA pixels, row by row from the top, no padding: rgba.size() == width * height * 4.
struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// 32 x 32, every pixel fully opaque: a white "Q" on a blue field. Thread: any.
RgbaImage default_window_icon();

}  // namespace quillbox::app
