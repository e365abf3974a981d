// SPDX-License-Identifier: MIT
#pragma once
// Events a native window reports to its listeners. Sizes and positions are physical pixels.

#include <variant>

#include "host/geometry.hpp"
#include "host/theme.hpp"

namespace quillbox::host {

struct WindowResized {
  PhysicalSize inner_size;
};
struct WindowMoved {
  PhysicalPosition position;
};
struct WindowCloseRequested {};
struct WindowDestroyed {};
struct WindowFocused {
  bool focused = false;
};
struct WindowScaleFactorChanged {
  double scale_factor = 1.0;
  PhysicalSize inner_size;
};
struct WindowThemeChanged {
  Theme theme = Theme::light;
};

using WindowEvent = std::variant<WindowResized, WindowMoved, WindowCloseRequested, WindowDestroyed, WindowFocused,
                                 WindowScaleFactorChanged, WindowThemeChanged>;

}  // namespace quillbox::host
