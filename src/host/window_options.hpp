// SPDX-License-Identifier: MIT
#pragma once
// What the host needs to create one native window. Sizes and positions are logical pixels.

#include <optional>
#include <string>

#include "host/theme.hpp"

namespace quillbox::host {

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
  std::optional<Theme> theme;  // absent: follow the desktop
};

}  // namespace quillbox::host
