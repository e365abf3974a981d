// SPDX-License-Identifier: MIT
#pragma once
// The component strings of a URL pattern before compilation, and the parser that splits a
// constructor string ("https://*.example.com/:path*") into them. Thread: any.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base::detail {

struct PatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
};

// Splits a constructor string into component patterns; components it does not name stay empty
// (absent). Fails only when the protocol part is not a valid pattern.
result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace quillbox::base::detail
