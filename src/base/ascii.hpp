// SPDX-License-Identifier: MIT
#pragma once
// ASCII case rules, for the protocol texts (header names, schemes, host names, device names)
// whose letters fold without regard to the locale; every other byte compares exactly.

#include <algorithm>
#include <string>
#include <string_view>

namespace quillbox::base {

// "A"-"Z" to "a"-"z"; every other byte as it is. Thread: any.
constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with ascii_lower applied to each byte. Thread: any.
inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

// True when `a` and `b` differ at most in the case of ASCII letters. Thread: any.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace quillbox::base
