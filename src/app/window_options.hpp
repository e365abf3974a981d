// SPDX-License-Identifier: MIT
#pragma once
#include "app/window_settings.hpp"
#include "host/window_options.hpp"

namespace quillbox::app {

// The part of a window's settings that the native window applies.
host::WindowOptions to_window_options(const WindowSettings& settings);

}  // namespace quillbox::app
