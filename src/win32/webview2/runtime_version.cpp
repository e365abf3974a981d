// SPDX-License-Identifier: MIT
#include "win32/webview2/runtime_version.hpp"

namespace quillbox::host::win32::webview2 {

// Turns a version string into four numbers and back, and orders two such strings. The parser walks
// the text once; compare_browser_versions cuts each string at its first space before parsing, so
// what format_browser_version produces can be compared again. Order comes from the defaulted
// comparison over the parts array, so the leftmost differing number decides.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version;
  std::size_t index = 0;
  std::size_t position = 0;
  while (true) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (position < text.size() && text[position] >= L'0' && text[position] <= L'9') {
      value = value * 10 + static_cast<std::uint64_t>(text[position] - L'0');
      // Checked after each digit, so the 64-bit value is stopped long before it could wrap:
      // 4294967295 passes, 4294967296 does not.
      if (value > 0xffffffffu) return std::nullopt;
      ++position;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    version.parts[index++] = static_cast<std::uint32_t>(value);
    if (index == 4) break;
    if (position >= text.size() || text[position] != L'.') return std::nullopt;
    ++position;
  }
  if (position != text.size()) return std::nullopt;
  return version;
}

bool is_installed_version(const RuntimeVersion& version) { return version > RuntimeVersion{}; }

std::wstring format_browser_version(const RuntimeVersion& version, std::wstring_view channel_suffix) {
  std::wstring text;
  for (std::size_t i = 0; i < version.parts.size(); ++i) {
    if (i != 0) text += L'.';
    text += std::to_wstring(version.parts[i]);
  }
  if (!channel_suffix.empty()) {
    text += L' ';
    text += channel_suffix;
  }
  return text;
}

std::optional<int> compare_browser_versions(std::wstring_view a, std::wstring_view b) {
  // Without a space find gives npos, and substr then keeps the whole text.
  const auto numbers = [](std::wstring_view text) { return parse_runtime_version(text.substr(0, text.find(L' '))); };
  const auto left = numbers(a);
  const auto right = numbers(b);
  if (!left || !right) return std::nullopt;
  if (*left < *right) return -1;
  if (*right < *left) return 1;
  return 0;
}

}  // namespace quillbox::host::win32::webview2
