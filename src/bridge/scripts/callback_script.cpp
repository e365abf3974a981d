// SPDX-License-Identifier: MIT
#include "bridge/scripts/callback_script.hpp"

#include "bridge/json_text.hpp"

namespace quillbox::bridge {

// Builds the script text that passes a value to a page callback. The expression is pasted unquoted
// after the decimal id, so it must already be valid JavaScript, such as what value_expression
// returns. A JSON value is serialised first; its text then stays a literal or is wrapped in a
// JSON.parse call, depending on its length and first character.
std::string callback_script(std::uint32_t callback_id, std::string_view expression) {
  std::string script = "window.__BRIDGE_INTERNALS__.runCallback(";
  script += std::to_string(callback_id);
  script += ", ";
  script += expression;
  script += ")";
  return script;
}

std::string value_expression(std::string_view json_text) {
  return detail::value_expression(json_text, max_json_parse_expression);
}

std::string detail::value_expression(std::string_view json_text, std::size_t max_expression) {
  // Lengths count characters (code points), not UTF-8 bytes.
  std::size_t characters = 0;
  std::size_t escapes = 0;
  for (const char c : json_text) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++characters;
    if (c == '\\' || c == '\'') ++escapes;
  }
  // The length test comes first, so front() is not reached for an empty text. Long strings stay
  // literals too.
  if (characters <= json_parse_threshold || (json_text.front() != '{' && json_text.front() != '[')) {
    return std::string(json_text);
  }
  // "JSON.parse('" + escaped text + "')"
  const std::size_t length = 12 + characters + escapes + 2;
  // With 10,241 characters and 3 escapes the length is 12 + 10,241 + 3 + 2 = 10,258.
  if (length >= max_expression) return std::string(json_text);
  std::string expression;
  expression.reserve(json_text.size() + escapes + 14);
  expression += "JSON.parse('";
  for (const char c : json_text) {
    // The page's parser strips one level of backslashes before JSON.parse sees the text, so a JSON
    // \n must be written \\n here; a bare quote would end the literal.
    if (c == '\\' || c == '\'') expression.push_back('\\');
    expression.push_back(c);
  }
  expression += "')";
  return expression;
}

std::string value_expression(const nlohmann::json& value) {
  return value_expression(std::string_view(to_json_text(value)));
}

}  // namespace quillbox::bridge
