// SPDX-License-Identifier: MIT
#include "bridge/json_read.hpp"

namespace quillbox::bridge {

std::string describe_json_value(const nlohmann::json& value) {
  const auto dump = [&] { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

}  // namespace quillbox::bridge
