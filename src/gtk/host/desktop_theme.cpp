// SPDX-License-Identifier: MIT
#include "gtk/host/desktop_theme.hpp"

#include <algorithm>
#include <cctype>

namespace quillbox::host::detail {

// Checks the dark preference first, so the theme's name matters only when that is unset.
Theme theme_from_desktop(bool prefer_dark, std::string_view theme_name) {
  if (prefer_dark) return Theme::dark;
  constexpr std::string_view suffix = "-dark";
  // Guards the subtraction below, which would wrap around for a 4-character name such as "Dark".
  if (theme_name.size() < suffix.size()) return Theme::light;
  const auto tail = theme_name.substr(theme_name.size() - suffix.size());
  // Only the name's side is lowered, so the suffix must stay lower case.
  const bool dark = std::equal(tail.begin(), tail.end(), suffix.begin(),
                               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return dark ? Theme::dark : Theme::light;
}

}  // namespace quillbox::host::detail
