// SPDX-License-Identifier: MIT
#pragma once
// One compiled URL Pattern component (protocol, hostname, pathname, ...). Thread: any; a compiled
// component is immutable and may be shared between threads.

#include <cstddef>
#include <memory>
#include <regex>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/url_pattern/url_pattern_parts.hpp"

namespace quillbox::base::detail {

class PatternComponent {
 public:
  // Parses `pattern`, canonicalizing fixed text with `encode`. Fails on a syntax error, a
  // duplicate group name, text that `encode` refuses, or a regexp group that does not compile.
  // A pattern with regexp groups also fails when its whole regular expression would be longer
  // than max_regexp_source_length.
  static result<PatternComponent> compile(std::string_view pattern, const PatternOptions& options,
                                          const EncodingCallback& encode);

  // Whether the whole of `input` matches. Inputs past a length limit never match (1 MiB, or 64 KiB
  // when the pattern holds regexp groups, which run on the slower std::regex).
  bool matches(std::string_view input) const;

  // Whether the pattern matches any of the special scheme names ("http", "file", ...).
  bool matches_a_special_scheme() const;

  const std::vector<PatternPart>& parts() const noexcept { return m_parts; }

  static constexpr std::size_t max_input_length = std::size_t{1} << 20;
  static constexpr std::size_t max_regexp_source_length = 2048;
#if defined(__GLIBCXX__)
  static constexpr std::size_t max_regexp_input_length = std::size_t{1} << 16;
#else
  // Other standard libraries' matchers may recurse per character.
  static constexpr std::size_t max_regexp_input_length = 2048;
#endif

 private:
  std::vector<PatternPart> m_parts;
  PatternOptions m_options;
  std::shared_ptr<const std::regex> m_regex;
};

}  // namespace quillbox::base::detail
