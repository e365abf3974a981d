// SPDX-License-Identifier: MIT
#pragma once
// Typed reading of JSON values with the error texts that pages and update servers see:
//   "missing field `pubkey`"
//   "duplicate field `endpoints`"
//   "invalid type: integer `5`, expected a borrowed string"
//   "invalid value: integer `-1`, expected u32"
//   "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`"
// Readers never throw; every failure is a result holding one of these texts. Thread: any
// (all functions are pure).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quillbox::base {

// Parses JSON text (UTF-8, one value, nothing but blanks after it, no comments). Unlike
// nlohmann::json::parse, an object that names a key twice fails with duplicate_field_text(key)
// instead of keeping the last value, and nesting deeper than 128 arrays/objects fails with
// "recursion limit exceeded" (so later recursive walks of the value cannot exhaust the stack).
// A number too large for a double fails ("number overflow parsing '1e400'").
// Syntax errors fail with the parser's text, e.g. "parse error at line 1, column 9: syntax
// error while parsing object key - unexpected '}'; expected string literal".
result<nlohmann::json> parse_json_strict(std::string_view text);

// What a value is, as the error texts name it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`" (always with a decimal point or exponent: `2.0`, `1e21`),
// "string \"x\"" (escaped: \" \\ \n \t \r \0 and \u{..} for other control characters),
// "sequence", "map", "byte array".
std::string describe_unexpected(const nlohmann::json& value);

// "invalid type: " + describe_unexpected(value) + ", expected " + expected
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);
// "invalid value: " + describe_unexpected(value) + ", expected " + expected (right type, bad value)
std::string invalid_value_text(const nlohmann::json& value, std::string_view expected);
// "missing field `" + field + "`"
std::string missing_field_text(std::string_view field);
// "duplicate field `" + field + "`"
std::string duplicate_field_text(std::string_view field);
// "unknown variant `x`, expected `a`" / "..., expected `a` or `b`" / "..., expected one of `a`, `b`, `c`"
std::string unknown_variant_text(std::string_view variant, std::initializer_list<std::string_view> expected);

// Scalar readers. Each fails with invalid_type_text (or invalid_value_text for a number out of
// range) naming what was expected.
result<std::string> read_string(const nlohmann::json& value);  // expects "a borrowed string"
result<std::string> read_string_expecting(const nlohmann::json& value, std::string_view expected);
result<bool> read_bool(const nlohmann::json& value);          // expects "a boolean"
result<std::uint32_t> read_u32(const nlohmann::json& value);  // expects "u32"; 5.0 is not an integer
result<std::uint64_t> read_u64(const nlohmann::json& value);  // expects "u64"
// A JSON array of strings; expects "a sequence", then "a string" for each element.
result<std::vector<std::string>> read_string_list(const nlohmann::json& value);

// The member `key` of `object`, or nullptr when `object` is not an object or has no such member.
const nlohmann::json* find_field(const nlohmann::json& object, std::string_view key) noexcept;

// Reads a required member with `read` (any callable taking const nlohmann::json& and returning
// a result), e.g. read_field(settings, "pubkey", read_string). Fails with missing_field_text(key)
// when the member is absent; a member holding null is passed to `read` (which then names null).
template <class Read>
auto read_field(const nlohmann::json& object, std::string_view key, Read&& read)
    -> std::invoke_result_t<Read&, const nlohmann::json&> {
  const nlohmann::json* value = find_field(object, key);
  if (value == nullptr) return fail(missing_field_text(key));
  return read(*value);
}

// Reads an optional member: absent or null gives an empty optional, anything else goes to `read`.
template <class Read>
auto read_optional_field(const nlohmann::json& object, std::string_view key, Read&& read)
    -> result<std::optional<typename std::invoke_result_t<Read&, const nlohmann::json&>::value_type>> {
  using value_type = typename std::invoke_result_t<Read&, const nlohmann::json&>::value_type;
  const nlohmann::json* value = find_field(object, key);
  if (value == nullptr || value->is_null()) return std::optional<value_type>{};
  auto read_value = read(*value);
  if (!read_value) return unexpected(std::move(read_value).error());
  return std::optional<value_type>(std::move(*read_value));
}

}  // namespace quillbox::base
