// SPDX-License-Identifier: MIT
#include "app/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace quillbox::app {
namespace {

// Computes the icon pixel by pixel: a vertical blue gradient gives the field colour, and white is
// blended over it by the share of sample points inside the glyph. The glyph is a ring joined with
// a thick line, tested in pixel coordinates. Its constants fit a 32-pixel square and do not scale
// with icon_size.
constexpr std::uint32_t icon_size = 32;
constexpr int samples = 4;  // per axis, for smooth edges at this small size

struct Colour {
  double r, g, b;
};

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // Clamping t to 0..1 makes points beyond an end measure to that end, which rounds the tail. The
  // two ends must differ, or this divides by zero.
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool inside_glyph(double x, double y) {
  constexpr double cx = 15.0, cy = 15.0, outer = 10.5, inner = 6.5;
  const double r = std::hypot(x - cx, y - cy);
  const bool ring = r <= outer && r >= inner;
  const bool tail = distance_to_segment(x, y, 18.5, 18.5, 26.0, 26.0) <= 2.0;
  return ring || tail;
}

}  // namespace

RgbaImage default_window_icon() {
  RgbaImage image;
  image.width = icon_size;
  image.height = icon_size;
  image.rgba.resize(std::size_t{icon_size} * icon_size * 4);
  constexpr Colour top{0x2a, 0x5d, 0xb0};
  constexpr Colour bottom{0x17, 0x36, 0x6e};
  constexpr Colour glyph{0xff, 0xff, 0xff};
  for (std::uint32_t y = 0; y < icon_size; ++y) {
    const double t = static_cast<double>(y) / (icon_size - 1);
    const Colour field{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
    for (std::uint32_t x = 0; x < icon_size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          hits += inside_glyph(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
        }
      }
      const double cover = static_cast<double>(hits) / (samples * samples);
      auto mix = [cover](double a, double b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * cover)); };
      std::uint8_t* px = &image.rgba[(std::size_t{y} * icon_size + x) * 4];
      px[0] = mix(field.r, glyph.r);
      px[1] = mix(field.g, glyph.g);
      px[2] = mix(field.b, glyph.b);
      px[3] = 0xff;  // the icon has no transparency
    }
  }
  return image;
}

}  // namespace quillbox::app
