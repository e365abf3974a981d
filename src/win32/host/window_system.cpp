// SPDX-License-Identifier: MIT
#include "host/window_system.hpp"

#include "win32/host/dpi.hpp"
#include "win32/webview2/runtime_presence.hpp"

namespace quillbox::host {

result<void> init_window_system() {
  // Windows needs no connection of its own; a missing display shows as a failed window creation.
  win32::make_process_dpi_aware();
  win32::webview2::check_runtime_presence();
  return {};
}

}  // namespace quillbox::host
