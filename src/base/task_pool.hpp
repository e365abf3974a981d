// SPDX-License-Identifier: MIT
#pragma once
// A small multi-threaded pool for work that must not run on the UI thread (the start-up
// update routine, asynchronous command handlers). Tasks are detached: nothing waits for them
// and their outcome is not reported back.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillbox::base {

class TaskPool {
 public:
  // Starts `threads` workers (at least one). Thread: any.
  explicit TaskPool(std::size_t threads);
  // Lets running tasks finish, drops queued ones and joins the workers. Thread: any but a
  // worker of this pool.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task`; tasks start in spawning order on the first free worker. A failure that
  // escapes a task is written to standard error and otherwise dropped. Thread: any.
  void spawn(std::function<void()> task);

  std::size_t size() const noexcept { return m_workers.size(); }

 private:
  void work();

  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
  bool m_stopping = false;                    // guarded by m_mutex
  std::vector<std::thread> m_workers;
};

// The process's asynchronous task pool, created at its first use with one worker per core
// (at least two). It is never torn down: the process ends without awaiting its tasks.
// Thread: any.
TaskPool& shared_task_pool();

// The pool for tasks that wait on remote servers (the update client): a server that stalls holds
// one of these workers, never one of the shared pool's, so the other asynchronous commands keep
// answering. Four workers, created at first use, never torn down. Thread: any.
TaskPool& network_task_pool();

}  // namespace quillbox::base
