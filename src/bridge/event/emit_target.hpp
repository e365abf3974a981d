// SPDX-License-Identifier: MIT
#pragma once
// The addressee of an event, and the target a listener registers with.

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace quillbox::bridge {

struct EmitTarget {
  enum class Kind { any, any_label, app, window, webview, webview_window };
  Kind kind = Kind::any;
  std::string label;  // for any_label, window, webview and webview_window

  static EmitTarget any() { return {}; }
  static EmitTarget app() { return {Kind::app, {}}; }
  static EmitTarget any_label(std::string l) { return {Kind::any_label, std::move(l)}; }
  static EmitTarget window(std::string l) { return {Kind::window, std::move(l)}; }
  static EmitTarget webview(std::string l) { return {Kind::webview, std::move(l)}; }
  static EmitTarget webview_window(std::string l) { return {Kind::webview_window, std::move(l)}; }

  // { "kind": "Window", "label": "main" } and the like. Thread: any.
  static result<EmitTarget> from_json(const nlohmann::json& value);
  nlohmann::json to_json() const;

  friend bool operator==(const EmitTarget&, const EmitTarget&) = default;
};

// Whether a listener registered with `listener` receives an event emitted to `target`.
// A listener with target Any receives everything; an emit to Any reaches every listener.
// Thread: any.
bool emit_target_matches(const EmitTarget& target, const EmitTarget& listener);

}  // namespace quillbox::bridge
