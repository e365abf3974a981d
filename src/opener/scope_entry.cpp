// SPDX-License-Identifier: MIT
#include "opener/scope_entry.hpp"

#include <utility>

#include "bridge/json_read.hpp"

namespace quillbox::opener {
namespace {

// Reads one scope entry from JSON, stopping at the first thing that does not fit. The value must
// be an object with exactly one pattern member, whose name sets the kind; the program rule is read
// last, by ProgramRule. This text serves both failures about the entry's shape.
constexpr const char* entry_expectation = "an opener scope entry with a \"url\" or a \"path\" member";

}  // namespace

result<OpenerScopeEntry> OpenerScopeEntry::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return fail(bridge::invalid_type_text(value, entry_expectation));
  const auto url = value.find("url");
  const auto path = value.find("path");
  const bool has_url = url != value.end();
  const bool has_path = path != value.end();
  // An entry naming both would be ambiguous about what it grants; refuse it rather than guess.
  if (has_url == has_path) return fail(std::string("invalid entry: expected ") + entry_expectation);

  OpenerScopeEntry entry;
  entry.kind = has_url ? Kind::url : Kind::path;
  // Exactly one of the two members exists here, so the iterator that is dereferenced is never
  // end().
  const auto& pattern = has_url ? *url : *path;
  if (!pattern.is_string()) return fail(bridge::invalid_type_text(pattern, "a string"));
  entry.pattern = pattern.get<std::string>();

  // Without "app" the rule keeps its default, the same as for null.
  if (const auto app = value.find("app"); app != value.end()) {
    auto rule = ProgramRule::from_json(*app);
    if (!rule) return unexpected(std::move(rule).error());
    entry.app = std::move(*rule);
  }
  return entry;
}

}  // namespace quillbox::opener
