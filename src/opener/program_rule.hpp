// SPDX-License-Identifier: MIT
#pragma once
// The "app" member of an opener scope entry: which program a request may name ("with").

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quillbox::opener {

// Absent: only requests that name no program. true: any request. false: none. A name: only
// requests that name exactly that program. Thread: any (immutable value).
class ProgramRule {
 public:
  enum class Kind { absent, any, none, named };

  ProgramRule() = default;
  static ProgramRule any() { return ProgramRule(Kind::any, {}); }
  static ProgramRule none() { return ProgramRule(Kind::none, {}); }
  static ProgramRule named(std::string program) { return ProgramRule(Kind::named, std::move(program)); }

  // Reads true, false or a program name; null reads as absent. Fails with the reader's text.
  static result<ProgramRule> from_json(const nlohmann::json& value);

  Kind kind() const noexcept { return m_kind; }
  const std::string& program() const noexcept { return m_program; }

  bool matches(const std::optional<std::string>& with) const;

  friend bool operator==(const ProgramRule&, const ProgramRule&) = default;

 private:
  ProgramRule(Kind kind, std::string program) : m_kind(kind), m_program(std::move(program)) {}
  Kind m_kind = Kind::absent;
  std::string m_program;
};

}  // namespace quillbox::opener
