// SPDX-License-Identifier: MIT
#include "base/local_path.hpp"

#include <array>

#include "base/ascii.hpp"

namespace quillbox::base {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "1".."9" and "0", or the UTF-8 superscripts one, two and three that Windows also accepts.
bool is_port_number(std::string_view digits) {
  if (digits.size() == 1) return digits[0] >= '0' && digits[0] <= '9';
  return digits == "\xC2\xB9" || digits == "\xC2\xB2" || digits == "\xC2\xB3";
}

}  // namespace

bool is_device_or_network_path(std::string_view path) noexcept {
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return true;
  return path.starts_with("\\??\\");
}

bool is_windows_device_name(std::string_view path) noexcept {
  const std::size_t cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // "nul.txt" and "nul .  " are the device too: the part before the first dot, trailing
  // blanks dropped, is what counts.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  constexpr std::array<std::string_view, 6> plain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (std::string_view device : plain) {
    if (equal_ignoring_ascii_case(name, device)) return true;
  }
  if (name.size() < 4) return false;
  const std::string_view stem = name.substr(0, 3);
  return (equal_ignoring_ascii_case(stem, "com") || equal_ignoring_ascii_case(stem, "lpt")) &&
         is_port_number(name.substr(3));
}

}  // namespace quillbox::base
