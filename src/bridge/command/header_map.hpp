// SPDX-License-Identifier: MIT
#pragma once
// Request and response headers. Names compare without regard to ASCII case, as HTTP wants.

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace quillbox::bridge {

struct HeaderNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const char x = lower(a[i]);
      const char y = lower(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
  }

 private:
  static char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
};

using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

}  // namespace quillbox::bridge
