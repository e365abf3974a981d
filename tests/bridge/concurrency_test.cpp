// SPDX-License-Identifier: MIT
// Many asynchronous commands at once: each must be answered exactly once, from the pool.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/task_pool.hpp"
#include "dispatch_harness.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;

// Answers each command twice from two pool tasks; only one answer may get through.
class RacingService final : public Service {
 public:
  std::string_view name() const override { return "race"; }
  bool handle(CommandInvocation& invocation) override {
    for (int i = 0; i < 2; ++i) {
      base::shared_task_pool().spawn([invocation, i] { invocation.resolve(i); });
    }
    return true;
  }
};

TEST(Concurrency, TenThousandInvocationsAnsweredExactlyOnceFromPoolThreads) {
  constexpr int count = 10000;
  ResolvedGrant grant;
  grant.allowed["plugin:race|go"] = {testing::local_grant({"main"})};
  testing::Harness harness(std::move(grant));
  harness.services->add(std::make_shared<RacingService>());

  std::vector<std::atomic<int>> deliveries(count);
  std::atomic<int> on_caller_thread{0};
  std::mutex mutex;
  std::condition_variable done;
  int answered = 0;
  const auto caller = std::this_thread::get_id();

  for (int i = 0; i < count; ++i) {
    CommandRequest request;
    request.command = "plugin:race|go";
    request.origin = testing::url(testing::app_url);
    request.invoke_key = std::string(testing::test_key);
    harness.dispatcher->dispatch_command(WebViewRef(harness.views, "main"), std::move(request),
                                         CommandResponder([&, i](CommandResponse) {
                                           deliveries[static_cast<std::size_t>(i)].fetch_add(1);
                                           if (std::this_thread::get_id() == caller) on_caller_thread.fetch_add(1);
                                           std::lock_guard lock(mutex);
                                           ++answered;
                                           done.notify_all();
                                         }));
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::minutes(2), [&] { return answered == count; }));
  }
  // Let the losing second answers run out, then check nothing more was delivered.
  std::mutex drain_mutex;
  std::condition_variable drained;
  std::atomic<int> markers{0};
  const auto workers = static_cast<int>(base::shared_task_pool().size());
  for (int w = 0; w < workers * 4; ++w) {
    base::shared_task_pool().spawn([&] {
      markers.fetch_add(1);
      std::lock_guard lock(drain_mutex);
      drained.notify_all();
    });
  }
  {
    std::unique_lock lock(drain_mutex);
    drained.wait_for(lock, std::chrono::minutes(1), [&] { return markers.load() == workers * 4; });
  }
  for (int i = 0; i < count; ++i) ASSERT_EQ(deliveries[static_cast<std::size_t>(i)].load(), 1) << "request " << i;
  EXPECT_EQ(answered, count);
  EXPECT_EQ(on_caller_thread.load(), 0);
}

}  // namespace
}  // namespace quillbox::bridge
