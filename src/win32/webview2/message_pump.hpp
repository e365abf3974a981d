// SPDX-License-Identifier: MIT
#pragma once
// Waiting for the runtime's asynchronous completions on the UI thread.

#include <functional>

namespace quillbox::host::win32::webview2 {

// Dispatches this thread's window messages (event-loop tasks included) until `done` answers
// true. Returns false when the thread was asked to quit meanwhile; the quit request is left in
// the queue for the event loop. Thread: UI.
bool pump_messages_until(const std::function<bool()>& done);

}  // namespace quillbox::host::win32::webview2
