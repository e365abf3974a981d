// SPDX-License-Identifier: MIT
#include "bridge/command/command_responder.hpp"

#include <utility>

#include "base/utf8.hpp"

namespace quillbox::bridge {
namespace {

// The writer's own text for a JSON text that is not UTF-8 (only built on that path).
std::string invalid_utf8_text(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
  return "invalid UTF-8";
}

// What cannot reach the page as it is (a JSON text or a failure value with bytes that are not
// UTF-8) becomes a failure whose value is the writer's text, on either transport: the page's
// error callback runs instead of a reply with replaced bytes or none at all.
CommandResponse deliverable(CommandResponse response) {
  switch (response.kind()) {
    case CommandResponse::Kind::json:
      if (!response.json_is_utf8() && !base::is_utf8(response.json())) {
        return CommandResponse::failure(invalid_utf8_text(response.json()));
      }
      break;
    case CommandResponse::Kind::failure:
      if (auto text = json_text(response.failure_value()); !text) return CommandResponse::failure(text.error().text);
      break;
    case CommandResponse::Kind::raw: break;
  }
  return response;
}

}  // namespace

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
  if (sink) sink(deliverable(std::move(response)));
  return true;
}

bool CommandResponder::answered() const {
  if (!m_slot) return true;
  std::lock_guard lock(m_slot->mutex);
  return !m_slot->sink.has_value();
}

}  // namespace quillbox::bridge
