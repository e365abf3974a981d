// SPDX-License-Identifier: MIT
#include "win32/webview2/message_pump.hpp"

#include <windows.h>

namespace quillbox::host::win32::webview2 {

bool pump_messages_until(const std::function<bool()>& done) {
  MSG message{};
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Put the quit request back for the loop that owns the thread.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got == -1) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace quillbox::host::win32::webview2
