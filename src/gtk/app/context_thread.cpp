// SPDX-License-Identifier: MIT
#include "app/context_thread.hpp"

#include <cstring>
#include <memory>
#include <string>

#include <pthread.h>

namespace quillbox::app {
namespace {

// Runs a piece of work on a new thread with a chosen stack size and blocks the caller until it
// ends. The work travels in a ThreadStart on the caller's stack, through thread_main to run_start,
// which names the thread first. Failures to create or join the thread come back as error results.
constexpr const char* thread_name = "create-context";

std::string position(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
}

struct ThreadStart {
  std::function<void()> work;
};

void run_start(ThreadStart& start) {
  name_current_thread(thread_name);
  start.work();
}

std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

void* thread_main(void* parameter) {
  run_start(*static_cast<ThreadStart*>(parameter));
  return nullptr;
}

}  // namespace

void name_current_thread(std::string_view name) {
  // Linux allows 15 characters plus the terminator and rejects longer names instead of cutting
  // them.
  const std::string truncated(name.substr(0, 15));
  pthread_setname_np(pthread_self(), truncated.c_str());
}

result<void> run_on_context_thread(std::function<void()> work, std::source_location where) {
  ThreadStart start{std::move(work)};
  pthread_attr_t attributes;
  if (const int status = pthread_attr_init(&attributes); status != 0) {
    return fail("unable to create thread with 8MiB stack: " + os_error(status) + " at " + position(where));
  }
  // Frees the attributes on every return below. It is set up only after a successful init, and the
  // running thread does not depend on them.
  const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> owned(&attributes, &pthread_attr_destroy);
  // A failure here skips pthread_create, and both calls share one error message. Its "8MiB" is
  // fixed text, so it must be changed along with the constant.
  int status = pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, &thread_main, &start);
  if (status != 0) {
    return fail("unable to create thread with 8MiB stack: " + os_error(status) + " at " + position(where));
  }
  // The new thread works through a pointer to `start`, so this function must wait here before that
  // local goes away.
  if (const int joined = pthread_join(thread, nullptr); joined != 0) {
    return fail("failed to join thread: " + os_error(joined));
  }
  return {};
}

}  // namespace quillbox::app
