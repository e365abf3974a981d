// SPDX-License-Identifier: MIT
#pragma once
// The main-thread event loop. Other threads reach the UI thread only by posting owned
// callables to it; they run on the UI thread in posting order, between window events.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::host {

class EventLoop {
 public:
  static constexpr std::string_view closed_text = "the event loop has been closed";

  // Binds the loop to the calling thread, which becomes the UI thread. Thread: UI.
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Queues `task` for the UI thread. Tasks posted before run() wait for it. Fails with
  // closed_text once run() has returned; the task is then dropped. Thread: any.
  result<void> post(std::function<void()> task);

  // Runs until quit() or until a failure escapes an event handler; that failure is
  // rethrown here. The loop is closed when this returns. Thread: UI, at most once.
  void run();

  // Makes run() return once the current event has been handled. Thread: any.
  void quit();

  // Records a failure raised by an event handler that cannot propagate through native
  // callbacks; run() stops and rethrows the first one. Thread: UI.
  void report_failure(std::exception_ptr failure);

  // Thread: any.
  bool on_ui_thread() const;

  using TimerId = std::uint64_t;
  // Runs `task` once on the UI thread after `delay`, unless cancelled first. A failure it raises
  // stops the loop like any event handler's. Never returns 0. Thread: UI.
  TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task);
  // Forgets a timer that has not fired; 0 and fired or unknown ids are ignored. Thread: UI.
  void cancel_timer(TimerId id);

  struct Impl;

 private:
  std::shared_ptr<Impl> m_impl;
};

}  // namespace quillbox::host
