// SPDX-License-Identifier: MIT
#include "bridge/scripts/script_template.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace quillbox::bridge {

// Copies the script in a single pass, swapping placeholders for their values, and quotes host text
// for such use. Pasted values are not scanned again, so a value that itself contains a placeholder
// stays as it is. A caller that needs a string literal passes its text through js_string first.
std::string render_template(std::string_view script, TemplateValues values) {
  constexpr std::string_view prefix = "__TEMPLATE_";
  std::string out;
  out.reserve(script.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = script.find(prefix, pos);
    if (start == std::string_view::npos) break;
    const std::size_t name_begin = start + prefix.size();
    // The name ends at the first double underscore, so it may hold single ones only. For
    // "__TEMPLATE_os_name__" at 0, the name spans 11 to 18 and copying resumes at 20.
    const std::size_t name_end = script.find("__", name_begin);
    if (name_end == std::string_view::npos) throw std::logic_error("unterminated script placeholder");
    const std::string_view name = script.substr(name_begin, name_end - name_begin);
    const std::string_view* value = nullptr;
    for (const auto& entry : values) {
      // There is no early exit, so the last entry wins if a name is given twice.
      if (entry.first == name) value = &entry.second;
    }
    if (value == nullptr) throw std::logic_error("no value for script placeholder " + std::string(name));
    out.append(script.substr(pos, start - pos));
    out.append(*value);
    pos = name_end + 2;
  }
  out.append(script.substr(pos));
  return out;
}

std::string js_string(std::string_view text) {
  // Invalid UTF-8 is replaced rather than thrown: these are host-made texts.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quillbox::bridge
