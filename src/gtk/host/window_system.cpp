// SPDX-License-Identifier: MIT
#include "host/window_system.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace quillbox::host {

result<void> init_window_system() {
  // gtk_init would print and exit the process itself without a display.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  return {};
}

}  // namespace quillbox::host
