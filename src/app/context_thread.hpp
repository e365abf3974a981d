// SPDX-License-Identifier: MIT
#pragma once
// The start-up threads. The worker thread builds the generated context. Building the context needs
// more stack than the main thread's 1 MiB reservation, so it runs on its own thread.

#include <cstddef>
#include <functional>
#include <source_location>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::app {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;

// Runs `work` on a new thread named "create-context" whose stack reservation is exactly
// context_thread_stack_size (given explicitly, so no environment default is consulted), and
// waits for it without a time-out. Fails with "unable to create thread with 8MiB stack: "
// followed by the operating system's error and `where`, or with the failure to join.
// Thread: any.
result<void> run_on_context_thread(std::function<void()> work,
                                   std::source_location where = std::source_location::current());

// Names the calling thread for debuggers and process listings (at most 15 bytes are kept on
// Linux). Best effort: a failure is ignored. Thread: any.
void name_current_thread(std::string_view name);

}  // namespace quillbox::app
