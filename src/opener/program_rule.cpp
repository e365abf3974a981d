// SPDX-License-Identifier: MIT
#include "opener/program_rule.hpp"

#include "bridge/json_read.hpp"

namespace quillbox::opener {

// Turns the JSON form of a program rule into one of four kinds and tests a request's program name
// against it. Names are compared exactly, so case and path spelling count, and false refuses even
// a request without a name.
result<ProgramRule> ProgramRule::from_json(const nlohmann::json& value) {
  if (value.is_null()) return ProgramRule();
  if (value.is_boolean()) return value.get<bool>() ? any() : none();
  if (value.is_string()) return named(value.get<std::string>());
  return fail(bridge::invalid_type_text(value, "a boolean or a program name"));
}

bool ProgramRule::matches(const std::optional<std::string>& with) const {
  switch (m_kind) {
    case Kind::absent: return !with.has_value();
    case Kind::any: return true;
    case Kind::none: return false;
    case Kind::named: return with.has_value() && *with == m_program;
  }
  return false;
}

}  // namespace quillbox::opener
