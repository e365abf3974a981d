// SPDX-License-Identifier: MIT
#include "host/event_loop.hpp"
#include "host/ui_owned.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillbox::host {
namespace {

TEST(EventLoop, DeliversTasksFromManyThreadsInPostingOrder) {
  EventLoop loop;
  constexpr int threads = 8;
  constexpr int per_thread = 400;
  constexpr int total = threads * per_thread;

  // Posting under one lock gives every task a global posting rank; the loop must deliver
  // them exactly in that rank order, whichever threads they came from.
  std::mutex posting;
  int next_rank = 0;
  std::vector<int> delivered;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < per_thread; ++i) {
        std::lock_guard lock(posting);
        const int rank = next_rank++;
        ASSERT_TRUE(loop.post([&, rank] {
          delivered.push_back(rank);
          if (delivered.size() == total) loop.quit();
        }));
      }
    });
  }
  loop.run();
  for (auto& poster : posters) poster.join();

  ASSERT_EQ(delivered.size(), static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) ASSERT_EQ(delivered[static_cast<std::size_t>(i)], i);
}

// Timers fire in the order of their delays, once each; a cancelled one never does, and a task
// may start or cancel timers itself.
TEST(EventLoop, TimersFireOnceInDelayOrderAndCancelledOnesNever) {
  using namespace std::chrono_literals;
  EventLoop loop;
  std::vector<int> fired;
  const auto start = std::chrono::steady_clock::now();
  // Far apart, so that a busy machine delays them without reordering them.
  loop.start_timer(250ms, [&] { fired.push_back(3); });
  const auto cancelled = loop.start_timer(200ms, [&] { fired.push_back(-1); });
  loop.start_timer(10ms, [&] {
    fired.push_back(1);
    loop.cancel_timer(cancelled);
    loop.start_timer(20ms, [&] { fired.push_back(2); });
  });
  loop.start_timer(400ms, [&] { loop.quit(); });
  loop.cancel_timer(0);
  loop.run();
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

// A worker that holds the last reference to a UI object when the UI lets go: the object still
// dies on the UI thread, and nothing leaks.
TEST(EventLoop, AUiOwnedObjectReleasedLastByAWorkerDiesOnTheUiThread) {
  struct Probe {
    EventLoop* loop;
    std::atomic<int>* destroyed_on_ui;
    std::atomic<int>* destroyed_elsewhere;
    ~Probe() { ++*(loop->on_ui_thread() ? destroyed_on_ui : destroyed_elsewhere); }
  };
  EventLoop loop;
  std::atomic<int> on_ui{0};
  std::atomic<int> elsewhere{0};
  constexpr int objects = 50;
  std::vector<std::thread> workers;
  ASSERT_TRUE(loop.post([&] {
    for (int i = 0; i < objects; ++i) {
      auto object = make_ui_owned(loop, std::unique_ptr<Probe>(new Probe{&loop, &on_ui, &elsewhere}));
      std::promise<void> taken;
      auto handed = taken.get_future();
      workers.emplace_back([copy = object, &taken]() mutable {
        taken.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        copy.reset();  // the UI's reference is gone by now: this one is the last
      });
      handed.wait();
      object.reset();
    }
  }));
  ASSERT_TRUE(loop.post([&] {
    for (auto& worker : workers) worker.join();
    // The releases posted by the workers are queued behind this task.
    ASSERT_TRUE(loop.post([&] { loop.quit(); }));
  }));
  loop.run();
  EXPECT_EQ(on_ui.load(), objects);
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(EventLoop, TasksPostedByTasksRunAfterTheCurrentBatch) {
  EventLoop loop;
  std::vector<std::string> order;
  ASSERT_TRUE(loop.post([&] {
    order.push_back("first");
    ASSERT_TRUE(loop.post([&] {
      order.push_back("posted by first");
      loop.quit();
    }));
  }));
  ASSERT_TRUE(loop.post([&] { order.push_back("second"); }));
  loop.run();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST(EventLoop, PostingAfterTheLoopEndedFailsAndDropsTheTask) {
  EventLoop loop;
  ASSERT_TRUE(loop.post([&] { loop.quit(); }));
  loop.run();

  bool ran = false;
  auto from_main = loop.post([&] { ran = true; });
  ASSERT_FALSE(from_main);
  EXPECT_EQ(from_main.error().text, "the event loop has been closed");

  result<void> from_other = {};
  std::thread([&] { from_other = loop.post([&] { ran = true; }); }).join();
  ASSERT_FALSE(from_other);
  EXPECT_EQ(from_other.error().text, "the event loop has been closed");
  EXPECT_FALSE(ran);
}

TEST(EventLoop, NothingRunsAfterQuit) {
  EventLoop loop;
  bool queued_behind_quit = false;
  ASSERT_TRUE(loop.post([&] { loop.quit(); }));
  ASSERT_TRUE(loop.post([&] { queued_behind_quit = true; }));
  loop.run();
  EXPECT_FALSE(queued_behind_quit);
}

TEST(EventLoop, AFailureEscapingATaskStopsTheLoopAndIsRethrown) {
  EventLoop loop;
  bool after_ran = false;
  ASSERT_TRUE(loop.post([] { throw std::runtime_error("handler broke"); }));
  ASSERT_TRUE(loop.post([&] { after_ran = true; }));
  try {
    loop.run();
    FAIL() << "run() returned normally";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "handler broke");
  }
  EXPECT_FALSE(after_ran);
  EXPECT_FALSE(loop.post([] {}));
}

TEST(EventLoop, KnowsItsUiThread) {
  EventLoop loop;
  EXPECT_TRUE(loop.on_ui_thread());
  bool other = true;
  std::thread([&] { other = loop.on_ui_thread(); }).join();
  EXPECT_FALSE(other);
}

TEST(EventLoop, QuitFromAnotherThreadEndsRun) {
  EventLoop loop;
  std::atomic<bool> started{false};
  ASSERT_TRUE(loop.post([&] { started = true; }));
  std::thread quitter([&] {
    while (!started) std::this_thread::yield();
    // Posting a no-op after quit would be harmless; quit alone must wake the loop.
    loop.quit();
  });
  loop.run();
  quitter.join();
  EXPECT_TRUE(started);
}

}  // namespace
}  // namespace quillbox::host
