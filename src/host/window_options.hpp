// SPDX-License-Identifier: MIT
#pragma once
// What the host needs to create one native window. Sizes and positions are logical pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/theme.hpp"

namespace quillbox::host {

// Straight (not premultiplied) RGBA pixels, rows top to bottom, no padding.
struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowOptions {
  std::string label;
  std::string title;
  double width = 800;   // inner size
  double height = 600;  // inner size
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;  // outer position; both or neither
  std::optional<double> y;
  bool center = false;  // centre on the primary monitor's work area (ignored when x and y are set)
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  std::optional<Theme> theme;      // absent: follow the desktop
  std::optional<WindowIcon> icon;  // the title bar's and taskbar's; absent: the system's default
};

}  // namespace quillbox::host
