// SPDX-License-Identifier: MIT
#include "bridge/command/command_responder.hpp"

#include <utility>

namespace quillbox::bridge {

// Delivers at most one answer through a sink shared by all copies of the responder. An empty slot
// marks it as spent, and a default-constructed one counts as answered from the start.
CommandResponder::CommandResponder(Sink sink) : m_slot(std::make_shared<Slot>()) {
  m_slot->sink.emplace(std::move(sink));
}

bool CommandResponder::respond(CommandResponse response) const {
  if (!m_slot) return false;
  std::lock_guard lock(m_slot->mutex);
  if (!m_slot->sink) return false;
  Sink sink = std::move(*m_slot->sink);
  m_slot->sink.reset();
  // The mutex is still held, so the sink must not call back into this responder. An empty sink
  // still uses up the answer.
  if (sink) sink(std::move(response));
  return true;
}

bool CommandResponder::answered() const {
  if (!m_slot) return true;
  std::lock_guard lock(m_slot->mutex);
  return !m_slot->sink.has_value();
}

}  // namespace quillbox::bridge
