// SPDX-License-Identifier: MIT
#pragma once
// Shared ownership of a UI object that worker threads may hold for a moment: whichever thread
// lets go last, the object is destroyed on the UI thread.

#include <memory>

#include "host/event_loop.hpp"

namespace quillbox::host {

// `loop` must outlive every copy. Once the loop has closed the process is ending, and an
// object released then off the UI thread is left to it. Thread: any.
template <class T>
std::shared_ptr<T> make_ui_owned(EventLoop& loop, std::unique_ptr<T> object) {
  return std::shared_ptr<T>(object.release(), [&loop](T* gone) {
    if (loop.on_ui_thread()) {
      delete gone;
      return;
    }
    (void)loop.post([gone] { delete gone; });
  });
}

}  // namespace quillbox::host
