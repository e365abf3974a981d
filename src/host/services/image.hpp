// SPDX-License-Identifier: MIT
#pragma once
// An image handed to the page: straight (not premultiplied) RGBA pixels, rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace quillbox::host::services {

// Larger images are refused rather than decoded: their pixels alone would take gigabytes.
inline constexpr std::uint32_t max_image_side = 16384;

struct Image {
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Fails unless `rgba` holds exactly width * height * 4 bytes of a non-empty image within
  // max_image_side. Thread: any.
  static result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
};

// Decodes an encoded image: PNG, ICO (its largest entry, PNG or BMP), BMP, JPEG or GIF (first
// frame). Thread: any.
result<Image> decode_image(std::span<const std::uint8_t> bytes);

// Reads and decodes a file; fails with the reading or decoding error. Thread: any.
result<Image> load_image_file(const std::filesystem::path& path);

}  // namespace quillbox::host::services
