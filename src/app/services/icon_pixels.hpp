// SPDX-License-Identifier: MIT
#pragma once
// Turning a page's image into the small square pixels of a native menu icon.

#include <cstdint>
#include <vector>

#include "app/services/image.hpp"

namespace quillbox::app::services {

// `image` scaled to fit a `side` x `side` square, keeping its aspect ratio and centred on a
// transparent background. Downscaling averages the covered source pixels (weighted by their
// alpha, so transparent pixels do not darken the edges); upscaling repeats the nearest pixel.
// `side` must be at least 1. Thread: any.
Image fit_icon(const Image& image, std::uint32_t side);

// The pixels as premultiplied blue, green, red, alpha bytes, rows top to bottom: the layout
// of a 32-bit Windows bitmap. Thread: any.
std::vector<std::uint8_t> premultiplied_bgra(const Image& image);

}  // namespace quillbox::app::services
