// SPDX-License-Identifier: MIT
#include "app/services/icon_pixels.hpp"

#include <algorithm>

namespace quillbox::app::services {

// Prepares an image for a native menu icon in two independent steps. fit_icon averages boxes of
// source pixels onto a centred area of a transparent square and keeps the straight alpha form of
// its input; premultiplied_bgra reorders the bytes of an image and multiplies its colours by
// alpha. Neither keeps state, and fit_icon relies on rgba holding width * height * 4 bytes.
Image fit_icon(const Image& image, std::uint32_t side) {
  Image out;
  out.width = side;
  out.height = side;
  out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
  if (image.width == 0 || image.height == 0) return out;
  // The scaled size, at least one pixel on each side.
  const std::uint64_t longer = std::max(image.width, image.height);
  // A 300 x 200 image on side 32 becomes 32 x 21 with top at 5, while the minimum of 1 keeps a 100
  // x 1 image on side 16 from losing its only row.
  const auto width = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, image.width * std::uint64_t{side} / longer));
  const auto height =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(1, image.height * std::uint64_t{side} / longer));
  const std::uint32_t left = (side - width) / 2;
  const std::uint32_t top = (side - height) / 2;
  for (std::uint32_t y = 0; y < height; ++y) {
    // The source rows and columns that this pixel covers: [y0, y1) x [x0, x1), never empty.
    const auto y0 = static_cast<std::uint32_t>(std::uint64_t{y} * image.height / height);
    const auto y1 = std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * image.height / height));
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto x0 = static_cast<std::uint32_t>(std::uint64_t{x} * image.width / width);
      const auto x1 = std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t{x + 1} * image.width / width));
      std::uint64_t r = 0;
      std::uint64_t g = 0;
      std::uint64_t b = 0;
      std::uint64_t a = 0;
      for (std::uint32_t sy = y0; sy < y1; ++sy) {
        const std::uint8_t* row = image.rgba.data() + static_cast<std::size_t>(sy) * image.width * 4;
        for (std::uint32_t sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = row + static_cast<std::size_t>(sx) * 4;
          // An opaque red pixel averaged with a transparent black one stays full red at alpha 128
          // instead of turning dark red.
          r += std::uint64_t{p[0]} * p[3];
          g += std::uint64_t{p[1]} * p[3];
          b += std::uint64_t{p[2]} * p[3];
          a += p[3];
        }
      }
      const std::uint64_t count = std::uint64_t{y1 - y0} * (x1 - x0);
      std::uint8_t* q = out.rgba.data() + (static_cast<std::size_t>(top + y) * side + left + x) * 4;
      // A fully transparent box has no weight to divide by, so the pixel keeps the zeroes it was
      // assigned.
      if (a == 0) continue;
      q[0] = static_cast<std::uint8_t>((r + a / 2) / a);
      q[1] = static_cast<std::uint8_t>((g + a / 2) / a);
      q[2] = static_cast<std::uint8_t>((b + a / 2) / a);
      q[3] = static_cast<std::uint8_t>((a + count / 2) / count);
    }
  }
  return out;
}

std::vector<std::uint8_t> premultiplied_bgra(const Image& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned alpha = image.rgba[i + 3];
    const auto premultiply = [alpha](unsigned channel) {
      // Adding 127 rounds to the nearest value: channel 200 at alpha 128 gives 25727 / 255, which
      // is 100.
      return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
    };
    out[i] = premultiply(image.rgba[i + 2]);
    out[i + 1] = premultiply(image.rgba[i + 1]);
    out[i + 2] = premultiply(image.rgba[i]);
    out[i + 3] = static_cast<std::uint8_t>(alpha);
  }
  return out;
}

}  // namespace quillbox::app::services
