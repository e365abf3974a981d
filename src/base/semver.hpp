// SPDX-License-Identifier: MIT
#pragma once
// Semantic Versioning 2.0: parse, print and precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillbox::base {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated pre-release identifiers, without the "-"
  std::string build;  // dot-separated build metadata, without the "+"

  // Strict SemVer 2.0 text ("1.0.1", "2.0.0-rc.1+7"); no leading "v", no blanks.
  static result<SemVer> parse(std::string_view text);
  std::string to_string() const;

  // Precedence: major, minor, patch numerically; a release ranks above its pre-releases;
  // pre-release identifiers one by one (numeric below alphanumeric, numeric numerically,
  // alphanumeric by bytes, shorter list lower when equal so far); then build metadata as a
  // tie-break compared the same way, no build metadata ranking lowest.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace quillbox::base
