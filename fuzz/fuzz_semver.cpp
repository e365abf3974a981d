// SPDX-License-Identifier: MIT
// The SemVer parser: whatever parses must print back to the very same text and parse again to an
// equal version; comparison must be a consistent order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillbox::base::SemVer;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(' ');
  const std::string_view text = input.substr(0, split);

  auto version = SemVer::parse(text);
  if (!version) return 0;
  const std::string printed = version->to_string();
  if (printed != text) __builtin_trap();  // strict parsing: one text per version
  auto again = SemVer::parse(printed);
  if (!again || *again != *version || again->to_string() != printed) __builtin_trap();

  // A second version after a blank: the order must be antisymmetric.
  if (split != std::string_view::npos) {
    if (auto other = SemVer::parse(input.substr(split + 1))) {
      const auto forward = *version <=> *other;
      const auto backward = *other <=> *version;
      if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) __builtin_trap();
      if ((forward == 0) != (version->to_string() == other->to_string())) __builtin_trap();
    }
  }
  return 0;
}
