// SPDX-License-Identifier: MIT
#include "host/event_loop.hpp"

#include <glib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "gtk/glib_owned.hpp"

namespace quillbox::host {

struct EventLoop::Impl {
  glib::main_loop loop;
  std::thread::id ui_thread = std::this_thread::get_id();
  std::exception_ptr failure;

  std::mutex mutex;
  std::deque<std::function<void()>> queue;  // guarded by mutex
  glib::source drain_source;                // guarded by mutex; set while a drain is pending
  bool closed = false;                      // guarded by mutex

  // UI thread only: the timers that have not fired, with their GLib source ids.
  struct Timer {
    guint source = 0;
    std::function<void()> task;
  };
  std::map<TimerId, Timer> timers;
  TimerId next_timer = 1;

  static gboolean drain(gpointer data);
  static gboolean fire(gpointer data);
};

namespace {

struct TimerBinding {
  std::weak_ptr<EventLoop::Impl> impl;
  EventLoop::TimerId id = 0;
};

void release_timer_binding(gpointer data) { delete static_cast<TimerBinding*>(data); }

}  // namespace

gboolean EventLoop::Impl::fire(gpointer data) {
  const auto* binding = static_cast<TimerBinding*>(data);
  auto self = binding->impl.lock();
  if (!self) return G_SOURCE_REMOVE;
  auto found = self->timers.find(binding->id);
  if (found == self->timers.end()) return G_SOURCE_REMOVE;
  auto task = std::move(found->second.task);
  self->timers.erase(found);
  if (self->failure) return G_SOURCE_REMOVE;
  try {
    task();
  } catch (...) {
    self->failure = std::current_exception();
    g_main_loop_quit(self->loop.get());
  }
  return G_SOURCE_REMOVE;
}

namespace {

// Holds the shared state for as long as the idle source may still fire.
void release_impl(gpointer data) { delete static_cast<std::shared_ptr<EventLoop::Impl>*>(data); }

}  // namespace

gboolean EventLoop::Impl::drain(gpointer data) {
  auto& self = **static_cast<std::shared_ptr<Impl>*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self.mutex);
    // One drain per non-empty queue: tasks posted while this batch runs schedule the next
    // drain, which runs after this one, so posting order holds.
    batch.swap(self.queue);
    self.drain_source.reset();
    if (self.closed) return G_SOURCE_REMOVE;
  }
  for (auto& task : batch) {
    // Once the loop is asked to stop, no further event runs; the rest is dropped with the queue.
    if (self.failure || !g_main_loop_is_running(self.loop.get())) break;
    try {
      task();
    } catch (...) {
      self.failure = std::current_exception();
      g_main_loop_quit(self.loop.get());
    }
  }
  return G_SOURCE_REMOVE;
}

EventLoop::EventLoop() : m_impl(std::make_shared<Impl>()) { m_impl->loop.reset(g_main_loop_new(nullptr, FALSE)); }

EventLoop::~EventLoop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->closed = true;
    dropped.swap(m_impl->queue);
    if (m_impl->drain_source) {
      g_source_destroy(m_impl->drain_source.get());
      m_impl->drain_source.reset();
    }
  }
}

result<void> EventLoop::post(std::function<void()> task) {
  std::lock_guard lock(m_impl->mutex);
  if (m_impl->closed) return fail(std::string(closed_text));
  m_impl->queue.push_back(std::move(task));
  if (!m_impl->drain_source) {
    glib::source source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), &Impl::drain, new std::shared_ptr<Impl>(m_impl), &release_impl);
    // Attaching wakes the UI thread's context; the source keeps its own reference there.
    g_source_attach(source.get(), nullptr);
    m_impl->drain_source = std::move(source);
  }
  return {};
}

void EventLoop::run() {
  g_main_loop_run(m_impl->loop.get());
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->closed = true;
    dropped.swap(m_impl->queue);
  }
  dropped.clear();  // outside the lock: a task's destructor may post
  if (m_impl->failure) std::rethrow_exception(std::exchange(m_impl->failure, nullptr));
}

void EventLoop::quit() { g_main_loop_quit(m_impl->loop.get()); }

void EventLoop::report_failure(std::exception_ptr failure) {
  if (!m_impl->failure) m_impl->failure = std::move(failure);
  g_main_loop_quit(m_impl->loop.get());
}

bool EventLoop::on_ui_thread() const { return std::this_thread::get_id() == m_impl->ui_thread; }

EventLoop::TimerId EventLoop::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  const TimerId id = m_impl->next_timer++;
  const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
  Impl::Timer& timer = m_impl->timers[id];
  timer.task = std::move(task);
  timer.source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &Impl::fire, new TimerBinding{m_impl, id}, &release_timer_binding);
  return id;
}

void EventLoop::cancel_timer(TimerId id) {
  auto found = m_impl->timers.find(id);
  if (found == m_impl->timers.end()) return;
  const guint source = found->second.source;
  auto task = std::move(found->second.task);
  m_impl->timers.erase(found);
  g_source_remove(source);
  task = nullptr;  // after the bookkeeping: its destructor may start or cancel timers
}

}  // namespace quillbox::host
