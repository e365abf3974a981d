// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

#include "host/theme.hpp"

namespace quillbox::host::detail {

// The desktop's colour preference from GTK's own settings: dark when the application-level dark
// preference is set or the theme's name ends in "-dark" (case-insensitive, e.g. "Adwaita-dark").
// Thread: any.
Theme theme_from_desktop(bool prefer_dark, std::string_view theme_name);

}  // namespace quillbox::host::detail
