// SPDX-License-Identifier: MIT
// The glob matcher. Input: the pattern, a NUL byte, then the text. Every pattern is valid, so this
// looks for crashes and slow cases, and checks that a pattern with no special characters matches
// exactly itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillbox::base::glob_match;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

  (void)glob_match(pattern, text);
  if (pattern.find_first_of("*?[\\") == std::string_view::npos) {
    if (glob_match(pattern, text) != (pattern == text)) __builtin_trap();
    if (!glob_match(pattern, pattern)) __builtin_trap();
  }
  if (!glob_match("*", text)) __builtin_trap();
  return 0;
}
