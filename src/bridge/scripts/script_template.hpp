// SPDX-License-Identifier: MIT
#pragma once
// Fills the placeholders of an embedded page script. A placeholder is written
// __TEMPLATE_<name>__ in the .js file, which keeps the file a valid script for linting.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quillbox::bridge {

using TemplateValues = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Replaces each __TEMPLATE_<name>__ with its value, pasted unchanged; a placeholder without a
// value is a programming error and throws std::logic_error. Thread: any.
std::string render_template(std::string_view script, TemplateValues values);

// `text` as a JavaScript string literal (JSON string form). Thread: any.
std::string js_string(std::string_view text);

}  // namespace quillbox::bridge
