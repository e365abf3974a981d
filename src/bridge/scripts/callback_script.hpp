// SPDX-License-Identifier: MIT
#pragma once
// Scripts that hand a value to a page callback.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillbox::bridge {

// JSON object or array texts longer than this are pasted as JSON.parse('...'), which page
// engines read faster than an equally long literal.
inline constexpr std::size_t json_parse_threshold = 10240;
// A JSON.parse expression of this many characters or more is not built; the literal is used.
inline constexpr std::size_t max_json_parse_expression = 1073741822;

// "window.__BRIDGE_INTERNALS__.runCallback(<id>, <expression>)". Thread: any.
std::string callback_script(std::uint32_t callback_id, std::string_view expression);

// The page expression for an already serialised JSON text. Thread: any.
std::string value_expression(std::string_view json_text);

// True when an object of `json_text` has a member named "__proto__" (however its name is
// escaped). Pasted as an object literal, such a member would set the object's prototype
// instead of being a member, so these texts reach the page through JSON.parse. Thread: any.
bool has_proto_member(std::string_view json_text);
// `json_text` for pasting into a script: the text itself, or its JSON.parse form when it has a
// "__proto__" member. Thread: any.
std::string literal_expression(std::string_view json_text);
// The page expression for a value; bytes that are not UTF-8 become U+FFFD. Thread: any.
std::string value_expression(const nlohmann::json& value);

namespace detail {
// value_expression with another ceiling for the JSON.parse form, so the boundary can be tested
// without gigabyte texts.
std::string value_expression(std::string_view json_text, std::size_t max_expression);
}  // namespace detail

}  // namespace quillbox::bridge
