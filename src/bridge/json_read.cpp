// SPDX-License-Identifier: MIT
#include "bridge/json_read.hpp"

namespace quillbox::bridge {
namespace {

// Whether `text` may open objects and arrays max_page_json_depth deep. It counts every bracket
// that opens outside a string and never counts down below what the parser could see, so a
// false answer is always right.
bool may_reach_page_json_depth(std::string_view text) noexcept {
  // Guards the parsing of page JSON against deep nesting and words the errors for values of the
  // wrong type. A cheap scan of the raw text decides whether the parser needs a callback at all;
  // the callback then enforces the limit and reports through the caller's flag.
  int open = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++open >= max_page_json_depth) return true;
    } else if ((c == '}' || c == ']') && open > 0) {
      --open;
    }
  }
  return false;
}

}  // namespace

nlohmann::json::parser_callback_t page_json_depth_limit(std::string_view text, bool& too_deep) {
  if (!may_reach_page_json_depth(text)) return nullptr;
  // The flag is held by reference and must outlive the parse.
  return [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    // The parser gives the outermost container depth 0, so 128 nested arrays pass and the 129th
    // sets the flag. From then on every event is refused.
    if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
        depth >= max_page_json_depth) {
      too_deep = true;
    }
    return !too_deep;
  };
}

std::string describe_json_value(const nlohmann::json& value) {
  const auto dump = [&] { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + dump() + "`";
    case nlohmann::json::value_t::string: return "string " + dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

}  // namespace quillbox::bridge
