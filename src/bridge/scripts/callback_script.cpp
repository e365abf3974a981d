// SPDX-License-Identifier: MIT
#include "bridge/scripts/callback_script.hpp"

#include <optional>
#include <utility>

#include "bridge/json_text.hpp"

namespace quillbox::bridge {

// Turns serialised JSON into JavaScript source: an expression that yields the value, and the call
// that passes it to a page callback. A text is pasted unchanged unless it is a long object or
// array or has a "__proto__" member; then it is escaped and wrapped in JSON.parse.
// value_expression applies both tests and literal_expression only the second, and both fall back
// to the unchanged text when the wrapped form would reach its ceiling. callback_script pastes its
// expression without escaping, so it must already be valid JavaScript.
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

namespace {

// "JSON.parse('" + text with a backslash before every backslash and single quote + "')", or
// nothing when that would reach `max_expression` characters.
std::optional<std::string> json_parse_expression(std::string_view json_text, std::size_t characters,
                                                 std::size_t max_expression) {
  // Escapes are counted first, so that an oversized result is refused before anything is
  // allocated.
  std::size_t escapes = 0;
  for (const char c : json_text) {
    if (c == '\\' || c == '\'') ++escapes;
  }
  // 12 is the length of the opening JSON.parse(' and 2 that of the closing '). For {"a":"it's"}
  // this gives 12 + 12 + 1 + 2 = 27.
  const std::size_t length = 12 + characters + escapes + 2;
  if (length >= max_expression) return std::nullopt;
  std::string expression;
  expression.reserve(json_text.size() + escapes + 14);
  expression += "JSON.parse('";
  for (const char c : json_text) {
    // The script's string literal consumes one level of backslashes, so a JSON \n must be written
    // \\n to reach JSON.parse intact.
    if (c == '\\' || c == '\'') expression.push_back('\\');
    expression.push_back(c);
  }
  expression += "')";
  return expression;
}

// Lengths count characters (code points), not UTF-8 bytes.
std::size_t character_count(std::string_view text) {
  std::size_t characters = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts
    // once.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++characters;
  }
  return characters;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the JSON string body `escaped` (between its quotes) reads "__proto__".
bool reads_proto(std::string_view escaped) {
  constexpr std::string_view proto = "__proto__";
  std::size_t matched = 0;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '\\') {
      if (i + 1 >= escaped.size() || escaped[i + 1] != 'u' || i + 5 >= escaped.size()) return false;
      int code = 0;
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = hex_value(escaped[k]);
        if (digit < 0) return false;
        code = code * 16 + digit;
      }
      // Every character of the name is ASCII; any other escape makes another name.
      if (code >= 0x80) return false;
      c = static_cast<char>(code);
      // Together with the loop's own increment this passes all six characters of the escape.
      i += 5;
    }
    if (matched >= proto.size() || c != proto[matched]) return false;
    ++matched;
  }
  return matched == proto.size();
}

}  // namespace

// Scans string by string without tracking nesting, so a member at any depth is found and quotes or
// colons inside strings do not mislead it.
bool has_proto_member(std::string_view json_text) {
  std::size_t i = 0;
  while (i < json_text.size()) {
    if (json_text[i] != '"') {
      ++i;
      continue;
    }
    // The loop below steps over a backslash and its next character together, so an escaped quote
    // does not end the string.
    const std::size_t start = ++i;
    while (i < json_text.size() && json_text[i] != '"') i += json_text[i] == '\\' ? 2 : 1;
    if (i >= json_text.size()) return false;
    const std::string_view body = json_text.substr(start, i - start);
    ++i;
    // A member name is a string followed by a colon; a string value that reads the same is
    // harmless and is left alone.
    std::size_t next = i;
    while (next < json_text.size() &&
           (json_text[next] == ' ' || json_text[next] == '\t' || json_text[next] == '\n' || json_text[next] == '\r')) {
      ++next;
    }
    // Escapes only lengthen a name, so a body under nine characters cannot match.
    if (next < json_text.size() && json_text[next] == ':' && body.size() >= 9 && reads_proto(body)) return true;
  }
  return false;
}

std::string literal_expression(std::string_view json_text) {
  if (!has_proto_member(json_text)) return std::string(json_text);
  auto parsed = json_parse_expression(json_text, character_count(json_text), max_json_parse_expression);
  return parsed ? std::move(*parsed) : std::string(json_text);
}

// The length test comes before front(), which must not be called on an empty text. Exactly 10240
// characters still count as short.
std::string detail::value_expression(std::string_view json_text, std::size_t max_expression) {
  const std::size_t characters = character_count(json_text);
  const bool long_container =
      characters > json_parse_threshold && (json_text.front() == '{' || json_text.front() == '[');
  if (!long_container && !has_proto_member(json_text)) return std::string(json_text);
  auto parsed = json_parse_expression(json_text, characters, max_expression);
  return parsed ? std::move(*parsed) : std::string(json_text);
}

// The explicit view selects the text overload; a std::string could also convert to a json value.
std::string value_expression(const nlohmann::json& value) {
  return value_expression(std::string_view(to_json_text(value)));
}

}  // namespace quillbox::bridge
