// SPDX-License-Identifier: MIT
#include "app/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace quillbox::app {
namespace {

// Checks the helper that runs a callable on a thread of its own and waits for it: the thread's
// identity, name and stack size, the wait itself, and the error when the thread cannot be created.
// Because the call returns only after the work is done, the lambdas write to the test's locals by
// reference and the test reads them without a lock.
TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::thread::id worker;
  std::size_t stack_size = 0;
  std::string name;
  auto ran = run_on_context_thread([&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attributes;
    // A failed ASSERT leaves only the lambda; the checks after the call still run.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    // Linux limits thread names to 16 bytes with the terminator; "create-context" takes 15.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  });
  ASSERT_TRUE(ran) << ran.error().text;
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(stack_size, 8U * 1024 * 1024);
  EXPECT_EQ(name, "create-context");
}

TEST(ContextThread, WaitsForTheWorkAndHandsTheResultBack) {
  int value = 0;
  ASSERT_TRUE(run_on_context_thread([&] {
    // The delay makes a call that did not wait read 0 below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    value = 42;
  }));
  EXPECT_EQ(value, 42);
}

TEST(ContextThread, DeepRecursionFitsOnItsStack) {
  // A deep recursion that needs more than the 1 MiB main-thread default would crash here if
  // the stack size came from somewhere else.
  struct Deep {
    static int recurse(int depth) {
      // Being volatile, the array keeps its accesses, so each level really uses its kilobyte.
      volatile char frame[1024];
      frame[0] = static_cast<char>(depth);
      return depth == 0 ? frame[0] : recurse(depth - 1) + (frame[0] & 1);
    }
  };
  int result = -1;
  // 5 * 1024 levels of at least 1 KiB need over 5 MiB, which still fits in 8.
  ASSERT_TRUE(run_on_context_thread([&] { result = Deep::recurse(5 * 1024); }));
  EXPECT_GE(result, 0);
}

TEST(ContextThreadDeathTest, FailureToCreateTheThreadNamesTheStackAndTheCall) {
  // Runs the child as a fresh process, and the lowered address-space limit ends with it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No room left for an 8 MiB stack in the address space.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/statm");
        long pages = 0;
        status >> pages;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 4 * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
        auto ran = run_on_context_thread([] {});
        std::fprintf(stderr, "%s\n", ran ? "created" : ran.error().text.c_str());
        std::_Exit(ran ? 0 : 7);
      },
      ::testing::ExitedWithCode(7),
      "^unable to create thread with 8MiB stack: .* \\(os error [0-9]+\\) at .*context_thread_test\\.cpp:[0-9]+");
}

}  // namespace
}  // namespace quillbox::app
