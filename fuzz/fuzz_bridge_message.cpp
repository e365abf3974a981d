// SPDX-License-Identifier: MIT
// The message-transport parser: the JSON text a page posts on the web view's message channel.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/command/message_handler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = quillbox::bridge::parse_bridge_message(text);
  if (!parsed) {
    // The failure text goes to the page's console through a JSON string literal.
    (void)nlohmann::json(parsed.error().text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
  }
  (void)parsed->payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
