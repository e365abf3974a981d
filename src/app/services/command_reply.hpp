// SPDX-License-Identifier: MIT
#pragma once
// How the built-in services answer: a handler computes a JSON value or an error text, and the
// invocation is answered with it once.

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "bridge/command/command_invocation.hpp"

namespace quillbox::app::services {

using JsonResult = result<nlohmann::json>;

// Resolves with the value or rejects with the error text. Thread: any.
inline void answer(const bridge::CommandInvocation& invocation, const JsonResult& outcome) {
  if (outcome) {
    invocation.resolve(*outcome);
  } else {
    invocation.reject(outcome.error().text);
  }
}

// Runs a task on the UI thread; fails when the event loop has ended. Thread: any.
using UiPoster = std::function<result<void>(std::function<void()>)>;

}  // namespace quillbox::app::services
