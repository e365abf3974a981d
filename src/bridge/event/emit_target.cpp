// SPDX-License-Identifier: MIT
#include "bridge/event/emit_target.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "bridge/json_read.hpp"

namespace quillbox::bridge {
namespace {

// Turns event targets to and from JSON and decides which listeners an emit reaches. Reading and
// writing share one table that pairs each JSON name with its kind, and one rule for which kinds
// carry a label, so a new kind needs an entry in the first and a look at the second. The matching
// function compares two targets by kind and label and keeps no state.
constexpr std::array<std::pair<std::string_view, EmitTarget::Kind>, 6> kind_names{{
    {"Any", EmitTarget::Kind::any},
    {"AnyLabel", EmitTarget::Kind::any_label},
    {"App", EmitTarget::Kind::app},
    {"Window", EmitTarget::Kind::window},
    {"Webview", EmitTarget::Kind::webview},
    {"WebviewWindow", EmitTarget::Kind::webview_window},
}};

bool has_label(EmitTarget::Kind kind) { return kind != EmitTarget::Kind::any && kind != EmitTarget::Kind::app; }

}  // namespace

result<EmitTarget> EmitTarget::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return fail(invalid_type_text(value, "internally tagged enum EmitTarget"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return fail("missing field `kind`");
  if (!kind->is_string()) return fail(invalid_type_text(*kind, "variant identifier"));
  const auto& name = kind->get_ref<const std::string&>();
  EmitTarget target;
  bool known = false;
  for (const auto& [text, k] : kind_names) {
    if (name == text) {
      target.kind = k;
      known = true;
    }
  }
  if (!known) {
    return fail("unknown variant `" + name +
                "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
  }
  if (has_label(target.kind)) {
    const auto label = value.find("label");
    if (label == value.end()) return fail("missing field `label`");
    auto text = read_json<std::string>(*label);
    if (!text) return unexpected(text.error());
    target.label = std::move(*text);
  }
  return target;
}

nlohmann::json EmitTarget::to_json() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [text, k] : kind_names) {
    if (k == kind) out["kind"] = text;
  }
  if (has_label(kind)) out["label"] = label;
  return out;
}

bool emit_target_matches(const EmitTarget& target, const EmitTarget& listener) {
  using Kind = EmitTarget::Kind;
  if (listener.kind == Kind::any || target.kind == Kind::any) return true;
  if (target.kind == Kind::app) return listener.kind == Kind::app;
  if (listener.kind == Kind::any || listener.kind == Kind::app || listener.label != target.label) return false;
  switch (target.kind) {
    case Kind::any_label: return true;
    case Kind::window:
    case Kind::webview:
    case Kind::webview_window: return listener.kind == Kind::any_label || listener.kind == target.kind;
    default: return false;
  }
}

}  // namespace quillbox::bridge
