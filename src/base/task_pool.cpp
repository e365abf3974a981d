// SPDX-License-Identifier: MIT
#include "base/task_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace quillbox::base {

TaskPool::TaskPool(std::size_t threads) {
  const std::size_t count = std::max<std::size_t>(threads, 1);
  m_workers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) m_workers.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_queue);
  }
  m_ready.notify_all();
  for (auto& worker : m_workers) worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_queue.push_back(std::move(task));
  }
  m_ready.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // A detached task has nobody to report to; a failure must not take the worker down.
    try {
      task();
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "a background task failed: %s\n", failure.what());
    } catch (...) {
      std::fprintf(stderr, "a background task failed\n");
    }
  }
}

TaskPool& shared_task_pool() {
  // Deliberately leaked: destroying it at exit would wait for tasks that the process
  // exit must simply cut off.
  static TaskPool* pool = new TaskPool(std::max(2U, std::thread::hardware_concurrency()));
  return *pool;
}

TaskPool& network_task_pool() {
  // Leaked for the same reason; the workers mostly sleep on sockets, so their number need not
  // follow the cores.
  static TaskPool* pool = new TaskPool(4);
  return *pool;
}

}  // namespace quillbox::base
