// SPDX-License-Identifier: MIT
#pragma once
// One entry of the opener's scope: a URL pattern or a path pattern, each with a program rule.

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "opener/program_rule.hpp"

namespace quillbox::opener {

struct OpenerScopeEntry {
  enum class Kind { url, path };

  Kind kind = Kind::url;
  // URL entries: a glob over the whole URL text. Path entries: a glob over an absolute path,
  // optionally starting with a base-directory variable ("$HOME/Documents/*").
  std::string pattern;
  ProgramRule app;

  // Reads {"url": pattern, "app"?: rule} or {"path": pattern, "app"?: rule}. Other members are
  // ignored. Fails with the reader's text; the bridge prefixes it with
  // "error deserializing scope: ". Thread: any.
  static result<OpenerScopeEntry> from_json(const nlohmann::json& value);

  friend bool operator==(const OpenerScopeEntry&, const OpenerScopeEntry&) = default;
};

}  // namespace quillbox::opener
