// SPDX-License-Identifier: MIT
#include "bridge/channel/channel_fetch_service.hpp"

#include "bridge/command/command_invocation.hpp"
#include "bridge/detail/http_text.hpp"

namespace quillbox::bridge {

// Answers the fetch command by reading a data id from a request header, taking that body from the
// shared queue and replying in the form it was stored. False means the command is not handled
// here; a rejected request still returns true.
bool ChannelFetchService::handle(CommandInvocation& invocation) {
  if (invocation.command() != "fetch") return false;
  const auto header = invocation.headers().combined("Bridge-Channel-Id");
  std::optional<std::uint32_t> id;
  // An absent, non-ASCII or unparsable header leaves the id empty and ends in the same rejection.
  if (header && detail::is_visible_ascii(*header)) id = detail::parse_u32_decimal(*header);
  if (!id) {
    invocation.reject("missing channel id header");
    return true;
  }
  auto body = m_queue->take(*id);
  if (!body) {
    invocation.reject("data not found");
    return true;
  }
  if (auto* text = std::get_if<std::string>(&body->value)) {
    invocation.respond(CommandResponse::json_text(std::move(*text)));
  } else {
    invocation.resolve_raw(std::move(std::get<Bytes>(body->value)));
  }
  return true;
}

}  // namespace quillbox::bridge
