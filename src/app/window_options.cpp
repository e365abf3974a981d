// SPDX-License-Identifier: MIT
#include "app/window_options.hpp"

namespace quillbox::app {

// Copies the settings field by field into the host's own options type, passing on a position or a
// theme only when the settings hold one.
host::WindowOptions to_window_options(const WindowSettings& settings) {
  host::WindowOptions options;
  options.label = settings.label;
  options.title = settings.title;
  options.width = settings.width;
  options.height = settings.height;
  options.min_width = settings.min_width;
  options.min_height = settings.min_height;
  options.max_width = settings.max_width;
  options.max_height = settings.max_height;
  // Half a position is dropped: x = 100 without y leaves both unset.
  if (settings.x && settings.y) {
    options.x = settings.x;
    options.y = settings.y;
  }
  options.center = settings.center;
  options.resizable = settings.resizable;
  options.decorations = settings.decorations;
  options.visible = settings.visible;
  options.focus = settings.focus;
  // Without a theme the options keep their own default.
  if (settings.theme) {
    options.theme = *settings.theme == Theme::dark ? host::Theme::dark : host::Theme::light;
  }
  return options;
}

}  // namespace quillbox::app
