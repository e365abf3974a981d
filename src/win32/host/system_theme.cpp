// SPDX-License-Identifier: MIT
#include "win32/host/system_theme.hpp"

#include <dwmapi.h>

namespace quillbox::host::win32 {

namespace {

// Chooses between light and dark from the user's settings and applies the choice to a window's
// title bar. system_theme gathers the inputs, theme_from_settings weighs them without calling the
// system, and apply_theme uses the switch that suits the running build. The build number and the
// theme library's function are looked up once per process, while the settings are read afresh on
// each call. A build that cannot be determined counts as 0, and so as older than dark mode.
constexpr std::uint32_t first_dark_build = 17763;
constexpr std::uint32_t first_attribute_20_build = 18986;

// The build number as the kernel reports it; GetVersionEx lies to programs without a manifest
// that lists the newer systems.
std::uint32_t windows_build() {
  static const std::uint32_t build = [] {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get_version =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // Systems before version 10 also give 0, so callers can compare the build number alone.
    if (!get_version || get_version(&info) != 0 || info.dwMajorVersion < 10) return std::uint32_t{0};
    return static_cast<std::uint32_t>(info.dwBuildNumber);
  }();
  return build;
}

std::optional<std::uint32_t> read_apps_use_light_theme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  // The type filter makes a value that is not a DWORD fail as well, so it is treated like a
  // missing one.
  if (status != ERROR_SUCCESS) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Exported by uxtheme only by ordinal (132).
bool library_prefers_dark() {
  using ShouldAppsUseDarkModeFn = BOOLEAN(WINAPI*)();
  static const auto should_use_dark = []() -> ShouldAppsUseDarkModeFn {
    HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!uxtheme) return nullptr;
    return reinterpret_cast<ShouldAppsUseDarkModeFn>(
        reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(132))));
  }();
  return should_use_dark && should_use_dark();
}

bool high_contrast_on() {
  HIGHCONTRASTA contrast{};
  contrast.cbSize = sizeof(contrast);
  if (!SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

Theme theme_from_settings(std::optional<std::uint32_t> apps_use_light_theme, bool prefers_dark, bool high_contrast) {
  if (high_contrast) return Theme::light;
  const bool dark = apps_use_light_theme ? *apps_use_light_theme == 0 : prefers_dark;
  return dark ? Theme::dark : Theme::light;
}

std::optional<DWORD> dark_title_bar_attribute(std::uint32_t build) {
  if (build < first_dark_build) return std::nullopt;
  // Builds 17763 to 18985 give 19; 18986 and later give 20.
  return build < first_attribute_20_build ? DWORD{19} : DWORD{20};
}

Theme system_theme() {
  if (windows_build() < first_dark_build) return Theme::light;
  const auto apps_use_light = read_apps_use_light_theme();
  // The library is asked only when the registry value could not be read. An ordinal carries no
  // name to verify, so the build check above has to come before that call.
  return theme_from_settings(apps_use_light, !apps_use_light && library_prefers_dark(), high_contrast_on());
}

void apply_theme(HWND window, Theme theme, bool repaint) {
  const BOOL dark = theme == Theme::dark ? TRUE : FALSE;
  if (const auto attribute = dark_title_bar_attribute(windows_build())) {
    DwmSetWindowAttribute(window, *attribute, &dark, sizeof(dark));
  } else {
    // The property holds the flag itself as a handle-sized integer, so there is nothing to free,
    // but the window's owner must remove the property before the window is gone.
    SetPropW(window, L"UseImmersiveDarkModeColors", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark)));
  }
  if (repaint) RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace quillbox::host::win32
