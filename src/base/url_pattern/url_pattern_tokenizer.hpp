// SPDX-License-Identifier: MIT
#pragma once
// Tokenizer of the URL Pattern syntax. Thread: any.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base::detail {

enum class PatternTokenType {
  invalid_char,    // only in lenient mode
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)", value without the parentheses
  name,            // ":name", value without the colon
  character,       // one literal code point
  escaped_char,    // "\x", value is x
  other_modifier,  // "?" or "+"
  asterisk,        // "*"
  end,
};

struct PatternToken {
  PatternTokenType type = PatternTokenType::end;
  std::size_t index = 0;  // code point index of the token in the input
  std::u32string value;
};

enum class TokenizePolicy { strict, lenient };

// Strict mode fails on a malformed name, regexp group or trailing backslash; lenient mode
// turns them into invalid_char tokens. The list always ends with one end token.
result<std::vector<PatternToken>> tokenize_pattern(std::u32string_view input, TokenizePolicy policy);

}  // namespace quillbox::base::detail
