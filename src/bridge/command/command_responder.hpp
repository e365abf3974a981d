// SPDX-License-Identifier: MIT
#pragma once
// The one-shot reply sink that a transport attaches to a request.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "bridge/command/command_response.hpp"

namespace quillbox::bridge {

// Copies share one slot. The first `respond` takes the sink out and delivers while holding the
// slot's mutex, so two racing answers cannot both be delivered; later answers are discarded.
// When every copy is dropped unanswered, nothing is ever delivered.
// Thread: any.
class CommandResponder {
 public:
  using Sink = std::function<void(CommandResponse)>;

  CommandResponder() = default;  // an already spent responder: every answer is discarded
  explicit CommandResponder(Sink sink);

  // Returns true when this answer was the one delivered.
  bool respond(CommandResponse response) const;
  bool answered() const;

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Sink> sink;
  };
  std::shared_ptr<Slot> m_slot;
};

}  // namespace quillbox::bridge
