// SPDX-License-Identifier: MIT
#include "base/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace quillbox::base {
namespace {

TEST(TaskPool, RunsEveryTaskOffTheCallingThread) {
  TaskPool pool(3);
  constexpr int tasks = 300;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> done{0};
  std::promise<void> all_done;
  for (int i = 0; i < tasks; ++i) {
    pool.spawn([&] {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      if (++done == tasks) all_done.set_value();
    });
  }
  ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_LE(threads.size(), pool.size());
}

TEST(TaskPool, AFailingTaskDoesNotStopTheWorker) {
  TaskPool pool(1);
  std::promise<void> second_ran;
  pool.spawn([] { throw std::runtime_error("broken task"); });
  pool.spawn([&] { second_ran.set_value(); });
  EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(TaskPool, TasksCanSpawnTasks) {
  TaskPool pool(2);
  std::promise<int> inner;
  pool.spawn([&] { pool.spawn([&] { inner.set_value(42); }); });
  auto value = inner.get_future();
  ASSERT_EQ(value.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(value.get(), 42);
}

TEST(TaskPool, DestructionWaitsForTheRunningTask) {
  std::atomic<bool> finished{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::thread releaser;
  {
    TaskPool pool(1);
    pool.spawn([&] {
      started.set_value();
      released.wait();
      finished = true;
    });
    started.get_future().wait();
    releaser = std::thread([&] { release.set_value(); });
  }
  releaser.join();
  EXPECT_TRUE(finished.load());
}

TEST(SharedTaskPool, IsOneMultiThreadedPool) {
  TaskPool& pool = shared_task_pool();
  EXPECT_EQ(&pool, &shared_task_pool());
  EXPECT_GE(pool.size(), 2U);
}

}  // namespace
}  // namespace quillbox::base
