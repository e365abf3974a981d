// SPDX-License-Identifier: MIT
#pragma once
// An image handed to the page: straight (not premultiplied) RGBA pixels, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace quillbox::app::services {

// Larger images are refused rather than decoded: their pixels alone would take gigabytes.
inline constexpr std::uint32_t max_image_side = 16384;
// 8192 x 8192: 256 MiB of RGBA pixels at most, checked before the pixels are allocated.
inline constexpr std::uint64_t max_image_pixels = 64ULL * 1024 * 1024;
// Encoded input (bytes or a file) beyond this is refused unread.
inline constexpr std::size_t max_image_bytes = 32 * 1024 * 1024;

struct Image {
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Fails unless `rgba` holds exactly width * height * 4 bytes of a non-empty image within
  // max_image_side and max_image_pixels. Thread: any.
  static result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
};

// Nothing when a decoder may allocate width x height pixels; otherwise the decoding error
// "failed to decode image: WxH is more than 67108864 pixels" (or sides over max_image_side).
// Thread: any.
result<void> check_decoded_size(std::uint64_t width, std::uint64_t height);

// Decodes an encoded image of at most max_image_bytes: PNG, ICO (its largest entry, PNG or
// BMP), BMP, JPEG or GIF (first frame), with the system's own decoders. Thread: any.
result<Image> decode_image(std::span<const std::uint8_t> bytes);

}  // namespace quillbox::app::services
