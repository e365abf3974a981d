// SPDX-License-Identifier: MIT
#pragma once
// Typed reading of JSON values for command arguments and scopes. Failures carry the reader's
// text: "invalid type: <what was found>, expected <what was wanted>" and the like.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quillbox::bridge {

// "integer `42`", "string \"a\"", "map", ... : how a found value is named in reader errors.
std::string describe_json_value(const nlohmann::json& value);
// "invalid type: " + describe_json_value(found) + ", expected " + expected.
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);

template <class T>
struct JsonRead;

// Types can take part by offering `static result<T> from_json(const nlohmann::json&)`.
template <class T>
concept HasFromJson = requires(const nlohmann::json& value) {
  { T::from_json(value) } -> std::same_as<result<T>>;
};

template <class T>
result<T> read_json(const nlohmann::json& value) {
  if constexpr (HasFromJson<T>) {
    return T::from_json(value);
  } else {
    return JsonRead<T>::read(value);
  }
}

template <>
struct JsonRead<nlohmann::json> {
  static result<nlohmann::json> read(const nlohmann::json& value) { return value; }
};

template <>
struct JsonRead<std::string> {
  static result<std::string> read(const nlohmann::json& value) {
    if (!value.is_string()) return fail(invalid_type_text(value, "a borrowed string"));
    return value.get<std::string>();
  }
};

template <>
struct JsonRead<bool> {
  static result<bool> read(const nlohmann::json& value) {
    if (!value.is_boolean()) return fail(invalid_type_text(value, "a boolean"));
    return value.get<bool>();
  }
};

template <>
struct JsonRead<double> {
  static result<double> read(const nlohmann::json& value) {
    if (!value.is_number()) return fail(invalid_type_text(value, "f64"));
    return value.get<double>();
  }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JsonRead<T> {
  static result<T> read(const nlohmann::json& value) {
    const std::string expected = std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
    if (value.is_number_unsigned()) {
      const auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + expected);
      }
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      bool fits = false;
      if constexpr (std::is_unsigned_v<T>) {
        fits = v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
      } else {
        fits = v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
               v <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
      }
      if (!fits) return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + expected);
      return static_cast<T>(v);
    }
    return fail(invalid_type_text(value, expected));
  }
};

// Absent and null both read as nothing.
template <class T>
struct JsonRead<std::optional<T>> {
  static result<std::optional<T>> read(const nlohmann::json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = read_json<T>(value);
    if (!inner) return unexpected(inner.error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct JsonRead<std::vector<T>> {
  static result<std::vector<T>> read(const nlohmann::json& value) {
    if (!value.is_array()) return fail(invalid_type_text(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = read_json<T>(element);
      if (!item) return unexpected(item.error());
      out.push_back(std::move(*item));
    }
    return out;
  }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Copying or printing a value recurses once per level, so a page must not be able to send
// nesting deep enough to exhaust the stack; the parser itself keeps its stack on the heap.
inline constexpr int max_page_json_depth = 128;

// The parser callback for `text`: it drops everything from the first object or array nested
// deeper than max_page_json_depth and sets `too_deep`; the caller fails the parse on that flag.
// Text that a scan shows cannot nest that deep gets no callback, and so the parser's faster path
// with the same result. Thread: any.
nlohmann::json::parser_callback_t page_json_depth_limit(std::string_view text, bool& too_deep);

}  // namespace quillbox::bridge
