// SPDX-License-Identifier: MIT
// The Win32 event loop: the thread's message queue, with posted tasks carried by a message-only
// window. Tasks wait in our own queue (posting order, no system limit on their number); only
// one wake-up message is ever pending.
#include "host/event_loop.hpp"

#include <windows.h>

#include <atomic>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "win32/host/message_hook.hpp"
#include "win32/host/system_error.hpp"

namespace quillbox::host {

namespace {

constexpr UINT drain_message = WM_APP + 1;
constexpr UINT wake_message = WM_APP + 2;
constexpr wchar_t loop_class_name[] = L"QuillboxEventLoop";

}  // namespace

struct EventLoop::Impl {
  DWORD ui_thread = GetCurrentThreadId();
  HWND window = nullptr;  // message-only; lives as long as the loop object
  std::atomic<bool> stopping{false};
  bool running = false;  // UI thread only
  std::exception_ptr failure;

  std::mutex mutex;
  std::deque<std::function<void()>> queue;  // guarded by mutex
  bool drain_posted = false;                // guarded by mutex
  bool closed = false;                      // guarded by mutex

  // UI thread only: the timers that have not fired, by the id their WM_TIMER carries.
  std::map<TimerId, std::function<void()>> timers;
  TimerId next_timer = 1;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  void fire(TimerId id) {
    KillTimer(window, static_cast<UINT_PTR>(id));
    auto found = timers.find(id);
    if (found == timers.end()) return;
    auto task = std::move(found->second);
    timers.erase(found);
    if (stopping.load() || failure) return;
    try {
      task();
    } catch (...) {
      if (!failure) failure = std::current_exception();
      stopping.store(true);
    }
  }

  // Runs the tasks queued when the drain began, one at a time from the front, so a nested
  // message loop inside a task (a modal dialog) keeps draining in posting order.
  void drain() {
    std::size_t budget = 0;
    {
      std::lock_guard lock(mutex);
      drain_posted = false;
      if (!running) return;  // run() reposts the drain when it starts
      budget = queue.size();
    }
    for (; budget > 0; --budget) {
      if (stopping.load() || failure) return;
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) return;
        task = std::move(queue.front());
        queue.pop_front();
      }
      try {
        task();
      } catch (...) {
        if (!failure) failure = std::current_exception();
        stopping.store(true);
        return;
      }
    }
    // Tasks posted while this drain ran have asked for their own drain.
  }

  // Caller holds mutex.
  bool post_drain_locked() {
    if (drain_posted) return true;
    if (!PostMessageW(window, drain_message, 0, 0)) return false;
    drain_posted = true;
    return true;
  }

  void wake() { PostMessageW(window, wake_message, 0, 0); }
};

LRESULT CALLBACK EventLoop::Impl::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == drain_message) {
    if (auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->drain();
    return 0;
  } else if (message == wake_message) {
    return 0;
  } else if (message == WM_TIMER) {
    if (auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->fire(wparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

EventLoop::EventLoop() : m_impl(std::make_shared<Impl>()) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Impl::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = loop_class_name;
  // A second loop in the same process finds the class registered already.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error(win32::last_error_text("cannot register the event loop's window class"));
  m_impl->window =
      CreateWindowExW(0, loop_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, m_impl.get());
  if (!m_impl->window) throw std::runtime_error(win32::last_error_text("cannot create the event loop's window"));
}

EventLoop::~EventLoop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->closed = true;
    dropped.swap(m_impl->queue);
  }
  SetWindowLongPtrW(m_impl->window, GWLP_USERDATA, 0);
  DestroyWindow(m_impl->window);
}

result<void> EventLoop::post(std::function<void()> task) {
  std::lock_guard lock(m_impl->mutex);
  if (m_impl->closed) return fail(std::string(closed_text));
  m_impl->queue.push_back(std::move(task));
  if (m_impl->running && !m_impl->post_drain_locked()) {
    m_impl->queue.pop_back();
    return fail(win32::last_error_text("cannot post to the event loop"));
  }
  return {};
}

void EventLoop::run() {
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->running = true;
    if (!m_impl->queue.empty()) m_impl->post_drain_locked();
  }
  MSG message{};
  while (!m_impl->stopping.load() && !m_impl->failure) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // WM_QUIT, or a broken queue
    if (win32::offer_to_message_hooks(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->closed = true;
    m_impl->running = false;
    dropped.swap(m_impl->queue);
  }
  dropped.clear();  // outside the lock: a task's destructor may post
  if (m_impl->failure) std::rethrow_exception(std::exchange(m_impl->failure, nullptr));
}

void EventLoop::quit() {
  m_impl->stopping.store(true);
  m_impl->wake();
}

void EventLoop::report_failure(std::exception_ptr failure) {
  if (!m_impl->failure) m_impl->failure = std::move(failure);
  m_impl->stopping.store(true);
  m_impl->wake();
}

bool EventLoop::on_ui_thread() const { return GetCurrentThreadId() == m_impl->ui_thread; }

EventLoop::TimerId EventLoop::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  const TimerId id = m_impl->next_timer++;
  m_impl->timers.emplace(id, std::move(task));
  // USER_TIMER_MINIMUM is 10 ms; shorter delays are raised to it by the system.
  const auto ms = static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, 0x7FFFFFFF));
  if (!SetTimer(m_impl->window, static_cast<UINT_PTR>(id), ms, nullptr)) {
    // Without a system timer the task runs as soon as the loop gets to it rather than never.
    (void)post([weak = std::weak_ptr<Impl>(m_impl), id] {
      if (auto impl = weak.lock()) impl->fire(id);
    });
  }
  return id;
}

void EventLoop::cancel_timer(TimerId id) {
  auto found = m_impl->timers.find(id);
  if (found == m_impl->timers.end()) return;
  KillTimer(m_impl->window, static_cast<UINT_PTR>(id));
  auto task = std::move(found->second);
  m_impl->timers.erase(found);
  task = nullptr;  // after the bookkeeping: its destructor may start or cancel timers
}

}  // namespace quillbox::host
