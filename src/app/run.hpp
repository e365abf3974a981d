// SPDX-License-Identifier: MIT
#pragma once
// The start-up sequence: assembles the application and hands the main thread to the event
// loop. A fatal failure writes one diagnostic to standard error and ends the process with 101.

#include <functional>

#include "app/app_context.hpp"
#include "app/webview_wiring.hpp"
#include "base/result.hpp"

namespace quillbox::app {

// Never returns: the process ends from inside the event loop. Thread: main, once.
[[noreturn]] void run();

namespace detail {

using ContextBuilder = std::function<result<AppContext>()>;

// run() with another context builder and what the program adds to its web views, for test
// programs that drive the real start-up sequence with a modified context. The shipped program
// always uses build_context() and adds nothing.
[[noreturn]] void run_with(const ContextBuilder& build, WebViewExtras extras = {});

}  // namespace detail
}  // namespace quillbox::app
