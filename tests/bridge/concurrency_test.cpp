// SPDX-License-Identifier: MIT
// Many asynchronous commands at once: each must be answered exactly once, from the pool.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "base/task_pool.hpp"
#include "bridge/scripts/callback_script.hpp"
#include "bridge/channel/channel_data_queue.hpp"
#include "bridge/command/message_handler.hpp"
#include "bridge/channel/reply_channel.hpp"
#include "bridge/command/scheme_handler.hpp"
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
      // Each task holds its own copy of the invocation, because the caller's reference may be gone
      // by the time the pool runs it. The copies share one responder, so the second resolve has no
      // effect.
      base::shared_task_pool().spawn([invocation, i] { invocation.resolve(i); });
    }
    // True means the command was recognised, not that it was answered: neither task need have run
    // yet.
    return true;
  }
};

// Answers with the payload's "i" from two racing pool tasks.
class EchoRacingService final : public Service {
 public:
  std::string_view name() const override { return "race"; }
  bool handle(CommandInvocation& invocation) override {
    // Read before spawning so that both tasks answer the same number, which lets a test match the
    // answer to its request.
    const auto value = std::get<json>(invocation.payload()).at("i");
    for (int i = 0; i < 2; ++i) {
      base::shared_task_pool().spawn([invocation, value] { invocation.resolve(value); });
    }
    return true;
  }
};

// Waits until every task spawned on the shared pool before this call has run.
void drain_pool() {
  // Four counting tasks per worker are spawned after the earlier work, and the wait ends once all
  // of them have counted.
  const auto workers = base::shared_task_pool().size() * 4;
  std::mutex mutex;
  std::condition_variable cv;
  std::size_t done = 0;
  for (std::size_t w = 0; w < workers; ++w) {
    base::shared_task_pool().spawn([&] {
      std::lock_guard lock(mutex);
      ++done;
      // Notified under the lock, so the waiting function cannot return and destroy cv while
      // notify_all is still running.
      cv.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  cv.wait_for(lock, std::chrono::minutes(1), [&] { return done == workers; });
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(Concurrency, SchemeTransportAnswersAThousandInvokesOnceEachAndWrongKeysNever) {
  constexpr int count = 1000;
  ResolvedGrant grant;
  grant.allowed["plugin:race|go"] = {testing::local_grant({"main"})};
  testing::Harness harness(std::move(grant));
  harness.services->add(std::make_shared<EchoRacingService>());
  BridgeSchemeHandler handler(WebViewRef(harness.views, "main"), harness.dispatcher);

  std::mutex mutex;
  std::condition_variable cv;
  // Each request keeps a list, so a second answer shows up as a longer list instead of overwriting
  // the first.
  std::map<int, std::vector<base::SchemeResponse>> responses;
  int expected = 0;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < count; ++i) {
    // The requests numbered 3, 13 and so on up to 993 carry a wrong key, which makes 100 refused
    // and 900 expected.
    const bool wrong_key = i % 10 == 3;
    if (!wrong_key) ++expected;
    base::SchemeRequest request;
    request.method = "POST";
    // %3A and %7C are the encoded colon and bar, so the path decodes to plugin:race|go.
    request.url = "ipc://localhost/plugin%3Arace%7Cgo";
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Invoke-Key", wrong_key ? "wrong-key-wrong-key!" : std::string(testing::test_key)},
                       {"Origin", std::string(testing::app_url)},
                       {"Bridge-Callback", std::to_string(2 * i)},
                       {"Bridge-Error", std::to_string(2 * i + 1)}};
    request.body = bytes_of(json{{"i", i}}.dump());
    // The index is captured by value because the callback may run on a pool thread after the loop
    // has moved on. For the same reason the shared map is guarded by the mutex.
    handler(std::move(request), [&, i](base::SchemeResponse response) {
      std::lock_guard lock(mutex);
      responses[i].push_back(std::move(response));
      cv.notify_all();
    });
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        cv.wait_for(lock, std::chrono::minutes(2), [&] { return static_cast<int>(responses.size()) == expected; }));
  }
  // Gives the losing second answers time to run before the lists are checked for duplicates.
  drain_pool();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Each refused request must log one line and nothing else may log, so 100 line ends are
  // expected.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), count - expected);
  std::lock_guard lock(mutex);
  ASSERT_EQ(static_cast<int>(responses.size()), expected);
  for (const auto& [i, list] : responses) {
    SCOPED_TRACE(i);
    EXPECT_NE(i % 10, 3) << "a request with the wrong key was answered";
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].status, 200);
    EXPECT_EQ(list[0].headers.combined("Bridge-Response"), "ok");
    // The body equals the request number, which proves that answers were not swapped between
    // requests.
    EXPECT_EQ(std::string(list[0].body.begin(), list[0].body.end()), std::to_string(i));
  }
}

TEST(Concurrency, MessageTransportEvaluatesOneCallbackPerInvoke) {
  constexpr int count = 1000;
  ResolvedGrant grant;
  grant.allowed["plugin:race|go"] = {testing::local_grant({"main"})};
  testing::Harness harness(std::move(grant));
  harness.services->add(std::make_shared<EchoRacingService>());
  BridgeMessageHandler handler(WebViewRef(harness.views, "main"), harness.dispatcher,
                               std::make_shared<ChannelDataQueue>());
  for (int i = 0; i < count; ++i) {
    // The message itself carries the key and both callback ids. Request i uses 2i for success and
    // 2i + 1 for failure, so no id occurs twice.
    const json message = {{"cmd", "plugin:race|go"},
                          {"callback", 2 * i},
                          {"error", 2 * i + 1},
                          {"payload", {{"i", i}}},
                          {"__BRIDGE_INVOKE_KEY__", testing::test_key}};
    handler(testing::app_url, message.dump());
  }
  // Polls for at most 600 rounds of 100 milliseconds, one minute, since nothing here signals the
  // arrival of a script.
  for (int round = 0; round < 600 && harness.views->scripts().size() < count; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  drain_pool();
  std::multiset<std::string> scripts;
  for (auto& script : harness.views->scripts()) scripts.insert(std::move(script));
  ASSERT_EQ(scripts.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // For i = 5 the one expected script calls callback 10 with 5. With 1000 scripts in total this
    // leaves no room for error callbacks or duplicates.
    EXPECT_EQ(scripts.count(callback_script(static_cast<std::uint32_t>(2 * i), std::to_string(i))), 1U) << i;
  }
}

TEST(Concurrency, OrderedChannelGivesEveryIndexOnceAcrossThreadsAndEndsLast) {
  constexpr int threads = 8;
  constexpr int per_thread = 125;
  auto [views, webview] = testing::main_webview();
  auto queue = std::make_shared<ChannelDataQueue>();
  {
    // The inner block releases the last reference to the channel once the senders are joined, and
    // the end script is expected as a result of that release.
    auto channel = std::make_shared<ReplyChannel>(ReplyChannel::Kind::ordered, 7, webview, queue);
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
      senders.emplace_back([channel] {
        for (int i = 0; i < per_thread; ++i) ASSERT_TRUE(channel->send_json("1"));
      });
    }
    for (auto& sender : senders) sender.join();
  }
  const auto scripts = views->scripts();
  constexpr int total = threads * per_thread;
  ASSERT_EQ(scripts.size(), static_cast<std::size_t>(total + 1));
  std::set<int> indexes;
  const std::string prefix = "window.__BRIDGE_INTERNALS__.runCallback(7, { message: 1, index: ";
  for (int i = 0; i < total; ++i) {
    ASSERT_EQ(scripts[static_cast<std::size_t>(i)].rfind(prefix, 0), 0U) << scripts[static_cast<std::size_t>(i)];
    // stoi stops at the first character that is not a digit, so it reads just the index after the
    // prefix.
    indexes.insert(std::stoi(scripts[static_cast<std::size_t>(i)].substr(prefix.size())));
  }
  // A thousand distinct indexes with smallest 0 and largest 999 can have no gap. Their order in
  // the script list is not checked, because the threads may interleave.
  EXPECT_EQ(indexes.size(), static_cast<std::size_t>(total));
  EXPECT_EQ(*indexes.begin(), 0);
  EXPECT_EQ(*indexes.rbegin(), total - 1);
  // The end message takes the next free index, 1000, which equals the number of messages before
  // it.
  EXPECT_EQ(scripts.back(),
            "window.__BRIDGE_INTERNALS__.runCallback(7, { end: true, index: " + std::to_string(total) + " })");
}

TEST(Concurrency, ChannelDataQueueHandsOutDistinctIdsAndEachBodyOnce) {
  constexpr int threads = 4;
  // Four threads push 500 bodies each, 2000 in all, twice the distance from the starting id to the
  // 32-bit maximum.
  constexpr int per_thread = 500;
  ChannelDataQueue queue;
  queue.set_next_id_for_testing(4294967295U - 1000);  // the ids wrap during the run
  // One list per thread, so the pushers need no lock of their own.
  std::vector<std::vector<std::uint32_t>> ids(threads);
  {
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t) {
      pushers.emplace_back([&, t] {
        for (int i = 0; i < per_thread; ++i) {
          ids[static_cast<std::size_t>(t)].push_back(queue.push(ChannelBody{std::to_string(t * per_thread + i)}));
        }
      });
    }
    for (auto& pusher : pushers) pusher.join();
  }
  std::set<std::uint32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // Equal ids would collapse in the set, so the full size proves that all 2000 differ even across
  // the wrap.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
  ASSERT_EQ(queue.size(), all.size());

  // Every thread tries to take every id: each body must come out exactly once.
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < threads; ++t) {
    takers.emplace_back([&] {
      for (const std::uint32_t id : all) {
        if (queue.take(id)) taken.fetch_add(1);
      }
    });
  }
  for (auto& taker : takers) taker.join();
  EXPECT_EQ(taken.load(), threads * per_thread);
  EXPECT_EQ(queue.size(), 0U);
}

TEST(Concurrency, TenThousandInvocationsAnsweredExactlyOnceFromPoolThreads) {
  constexpr int count = 10000;
  ResolvedGrant grant;
  grant.allowed["plugin:race|go"] = {testing::local_grant({"main"})};
  testing::Harness harness(std::move(grant));
  harness.services->add(std::make_shared<RacingService>());

  // Atomics cannot be copied or moved, so the vector gets its full size at construction and never
  // grows.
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
  drain_pool();
  for (int i = 0; i < count; ++i) ASSERT_EQ(deliveries[static_cast<std::size_t>(i)].load(), 1) << "request " << i;
  EXPECT_EQ(answered, count);
  // The handler only spawns tasks, so no answer may arrive on the dispatching thread.
  EXPECT_EQ(on_caller_thread.load(), 0);
}

}  // namespace
}  // namespace quillbox::bridge
