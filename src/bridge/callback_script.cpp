// SPDX-License-Identifier: MIT
#include "bridge/callback_script.hpp"

namespace quillbox::bridge {

// Builds the JavaScript that passes a value to a page callback. The expression is pasted in
// unescaped, so it must already be valid JavaScript; the other functions turn JSON text into such
// an expression, either unchanged or wrapped in JSON.parse.
std::string callback_script(std::uint32_t callback_id, std::string_view expression) {
  std::string script = "window.__BRIDGE_INTERNALS__.runCallback(";
  script += std::to_string(callback_id);
  script += ", ";
  script += expression;
  script += ")";
  return script;
}

std::string value_expression(std::string_view json_text) {
  // An empty text meets the size test, so front() is never reached for it.
  if (json_text.size() <= json_parse_threshold || (json_text.front() != '{' && json_text.front() != '[')) {
    return std::string(json_text);
  }
  std::size_t escapes = 0;
  for (const char c : json_text) {
    if (c == '\\' || c == '\'') ++escapes;
  }
  // "JSON.parse('" + escaped text + "')"
  const std::size_t length = 12 + json_text.size() + escapes + 2;
  // For the length sum, a 12-character text holding one single quote would give 12 + 12 + 1 + 2 =
  // 27.
  if (length >= max_json_parse_expression) return std::string(json_text);
  std::string expression;
  expression.reserve(length);
  expression += "JSON.parse('";
  for (const char c : json_text) {
    // JavaScript consumes one level of escaping, so JSON.parse sees the original text again.
    if (c == '\\' || c == '\'') expression.push_back('\\');
    expression.push_back(c);
  }
  expression += "')";
  return expression;
}

std::string value_expression(const nlohmann::json& value) { return value_expression(std::string_view(value.dump())); }

}  // namespace quillbox::bridge
