// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

namespace quillbox::host {

enum class Theme { light, dark };

// The desktop's colour preference on GTK desktops: dark when the application-level dark
// preference is set or the theme's name ends in "-dark" (case-insensitive, e.g. "Adwaita-dark").
// Thread: any.
Theme theme_from_desktop(bool prefer_dark, std::string_view theme_name);

}  // namespace quillbox::host
