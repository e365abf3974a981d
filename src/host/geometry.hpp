// SPDX-License-Identifier: MIT
#pragma once
// Window geometry in physical pixels (logical × scale factor, rounded to the nearest integer).

#include <cmath>
#include <cstdint>

namespace quillbox::host {

struct PhysicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

// Logical pixels to physical pixels, rounded half away from zero.
inline std::int32_t to_physical(double logical, double scale_factor) {
  return static_cast<std::int32_t>(std::lround(logical * scale_factor));
}

// The top-left corner that centres a window of `window` size in `area`, with integer
// division truncating towards zero. The result is not clamped: a window larger than the
// area starts before its edge.
inline PhysicalPosition centred_position(const PhysicalRect& area, PhysicalSize window) {
  return {area.position.x + (area.size.width - window.width) / 2,
          area.position.y + (area.size.height - window.height) / 2};
}

}  // namespace quillbox::host
