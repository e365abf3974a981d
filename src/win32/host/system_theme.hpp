// SPDX-License-Identifier: MIT
#pragma once
// The system's light or dark app setting, and the title bar colour of a window.

#include <windows.h>

#include <cstdint>
#include <optional>

#include "host/theme.hpp"

namespace quillbox::host::win32 {

// Dark when the user's "AppsUseLightTheme" value is 0 (or, when it could not be read, when the
// theme library says apps should use dark mode), and only while high contrast is off.
Theme theme_from_settings(std::optional<std::uint32_t> apps_use_light_theme, bool library_prefers_dark,
                          bool high_contrast);

// The title bar switch for a Windows 10 build: DWM attribute 20, or 19 before build 18986;
// none (the window property instead) up to build 17762.
std::optional<DWORD> dark_title_bar_attribute(std::uint32_t build);

// The current user's setting, read now. Thread: any.
Theme system_theme();

// Colours the title bar of `window` for `theme`; failures leave the previous look. With
// `repaint`, the non-client area is redrawn at once. Thread: UI.
void apply_theme(HWND window, Theme theme, bool repaint);

}  // namespace quillbox::host::win32
