// SPDX-License-Identifier: MIT
#pragma once
// Version numbers of the installed web-view runtime ("a.b.c.d"). Portable: no Win32 here.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillbox::host::win32::webview2 {

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  friend auto operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
};

// Exactly four dot-separated decimal numbers, each fitting 32 bits; nothing else (no sign, no
// spaces, no suffix). Thread: any.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// A registration names an installed runtime only with a version above 0.0.0.0. Thread: any.
bool is_installed_version(const RuntimeVersion& version);

// "a.b.c.d", followed by " " + suffix when a channel suffix is given ("beta", "dev", "canary").
// Thread: any.
std::wstring format_browser_version(const RuntimeVersion& version, std::wstring_view channel_suffix);

// Compares two browser version strings by their four numbers, ignoring a channel suffix after the
// first space: -1, 0 or 1; nullopt when either does not parse. Thread: any.
std::optional<int> compare_browser_versions(std::wstring_view a, std::wstring_view b);

}  // namespace quillbox::host::win32::webview2
