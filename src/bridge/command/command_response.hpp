// SPDX-License-Identifier: MIT
#pragma once
// The one reply to a command: a JSON success, a raw success, or a failure value.

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/command/command_request.hpp"
#include "bridge/json_text.hpp"

namespace quillbox::bridge {

class CommandResponse {
 public:
  enum class Kind { json, raw, failure };

  // `text` must be serialised JSON; it is passed on without being parsed again (and is checked
  // for UTF-8 once, when it is delivered).
  static CommandResponse json_text(std::string text) { return CommandResponse(Json{std::move(text), false}); }
  // A value with a string that is not UTF-8 cannot be written: it becomes the failure that says so.
  static CommandResponse json_value(const nlohmann::json& value) {
    auto text = bridge::json_text(value);
    if (!text) return failure(text.error().text);
    return CommandResponse(Json{std::move(*text), true});
  }
  static CommandResponse raw(Bytes bytes) { return CommandResponse(std::move(bytes)); }
  static CommandResponse failure(nlohmann::json value) { return CommandResponse(Failure{std::move(value)}); }

  Kind kind() const noexcept { return static_cast<Kind>(m_value.index()); }
  bool is_failure() const noexcept { return kind() == Kind::failure; }
  // Each accessor requires the matching kind.
  const std::string& json() const { return std::get<Json>(m_value).text; }
  // True when the JSON text was written here from a value, and so is known to be UTF-8.
  bool json_is_utf8() const { return std::get<Json>(m_value).utf8; }
  const Bytes& bytes() const { return std::get<Bytes>(m_value); }
  Bytes take_bytes() && { return std::move(std::get<Bytes>(m_value)); }
  const nlohmann::json& failure_value() const { return std::get<Failure>(m_value).value; }

 private:
  struct Json {
    std::string text;
    bool utf8;
  };
  struct Failure {
    nlohmann::json value;
  };
  using Value = std::variant<Json, Bytes, Failure>;
  explicit CommandResponse(Value value) : m_value(std::move(value)) {}
  Value m_value;
};

}  // namespace quillbox::bridge
