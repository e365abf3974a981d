// SPDX-License-Identifier: MIT
#include "bridge/command/command_invocation.hpp"

#include "bridge/detail/http_text.hpp"
#include "bridge/json_text.hpp"

namespace quillbox::bridge {

// Implements the parts of argument reading and answering that do not depend on the argument type.
// The argument templates first locate a member of the payload, then convert it, and wrap any
// failure text from these helpers into one message naming the key and command.
bool CommandInvocation::resolve(const nlohmann::json& value) const {
  return respond(CommandResponse::json_value(value));
}

namespace detail {

result<const nlohmann::json*> argument_value(const CommandInvocation& invocation, std::string_view key) {
  const std::string& command = invocation.command();
  if (key.empty()) return fail("command " + command + " has an argument with no name with a non-optional value");
  if (std::holds_alternative<Bytes>(invocation.payload())) {
    return fail("command " + command + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  const auto& json = std::get<nlohmann::json>(invocation.payload());
  // JSON that is not an object, such as an array, falls through to the missing key failure.
  if (json.is_object()) {
    // The pointer refers into the invocation's own payload, so it must not outlive that
    // invocation. A member holding null is still found.
    if (const auto it = json.find(key); it != json.end()) return &*it;
  }
  return fail("command " + command + " missing required key " + std::string(key));
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += cause;
  return text;
}

result<std::uint32_t> parse_channel_id(const nlohmann::json& value) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!value.is_string()) {
    return fail("invalid channel value `" + to_json_text(value) +
                "`, expected a string in the `__CHANNEL__:ID` format");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (!std::string_view(text).starts_with(prefix)) return fail("invalid channel string");
  // "__CHANNEL__:7" loses its 12-character prefix and "7" parses to 7; with nothing after the
  // colon there is no number to read.
  const auto id = parse_u32_decimal(std::string_view(text).substr(prefix.size()));
  if (!id) return fail("invalid channel ID");
  return *id;
}

}  // namespace detail
}  // namespace quillbox::bridge
