// SPDX-License-Identifier: MIT
#pragma once
// The part list of one URL Pattern component, the pattern-string parser that builds it and the
// regular expression it stands for. Thread: any.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base::detail {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct PatternPart {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the regexp of a regexp part
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct PatternOptions {
  std::string delimiter;  // "" or one ASCII code point
  std::string prefix;     // "" or one ASCII code point
};

inline const PatternOptions default_pattern_options{"", ""};
inline const PatternOptions hostname_pattern_options{".", ""};
inline const PatternOptions pathname_pattern_options{"/", "/"};

// Canonicalizes fixed text of the component; fails when the text cannot occur in it.
using EncodingCallback = std::function<result<std::string>(std::string_view)>;

result<std::vector<PatternPart>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                                      const EncodingCallback& encode);

// The ECMAScript regular expression ("^...$") that the part list stands for.
std::string generate_pattern_regexp(const std::vector<PatternPart>& parts, const PatternOptions& options);

std::string segment_wildcard_regexp(const PatternOptions& options);
std::string escape_regexp_string(std::string_view text);
// Escapes the characters that are syntax in a pattern string, so the text matches itself.
std::string escape_pattern_string(std::string_view text);

}  // namespace quillbox::base::detail
