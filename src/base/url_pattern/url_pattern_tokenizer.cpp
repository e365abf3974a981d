// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern_tokenizer.hpp"

namespace quillbox::base::detail {
namespace {

// Splits a pattern into tokens in one left-to-right pass over its code points. A loop reads one
// code point, picks the token kind from it, and lets the name and group scanners look further
// ahead when a colon or an opening parenthesis starts them. Two shared positions drive this: the
// start of the current token and the point just past what has been read. Malformed input either
// stops the pass with a reason or becomes an invalid token, depending on the policy.
bool is_name_code_point(char32_t c, bool first) noexcept {
  // Letters of every script are welcome in names; beyond ASCII every code point is taken as one,
  // which is wider than the identifier classes but never splits a name a page would write.
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c == U'$') return true;
  if (c >= U'0' && c <= U'9') return !first;
  return c >= 0x80 && c != 0xFEFF && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
}

// Each token starts at m_index, while m_next may run ahead of it; only add() moves m_index
// forward.
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : m_input(input), m_policy(policy) {}

  result<std::vector<PatternToken>> run() {
    while (m_index < m_input.size()) {
      m_next = m_index;
      const char32_t c = next();
      // Each successful step adds one token that ends past m_index, which is what makes the loop
      // finish.
      auto step = token_at(c);
      if (!step) return unexpected(std::move(step).error());
    }
    add(PatternTokenType::end, m_index, m_index, 0);
    return std::move(m_tokens);
  }

 private:
  char32_t next() { return m_input[m_next++]; }

  // The token records m_index before it moves on, so its index is where the syntax starts, even
  // when the value starts later.
  void add(PatternTokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
    m_tokens.push_back({type, m_index, std::u32string(m_input.substr(value_position, value_length))});
    m_index = next_position;
  }
  void add_simple(PatternTokenType type) { add(type, m_next, m_index, m_next - m_index); }

  result<void> error(std::size_t next_position, std::size_t value_position, const char* reason) {
    if (m_policy == TokenizePolicy::strict) return fail(reason);
    // Success lets run() carry on at next_position. The name and group scanners pass the position
    // after their first character, so the rest is read again as ordinary tokens: "(é)" gives an
    // invalid "(", then two characters.
    add(PatternTokenType::invalid_char, next_position, value_position, next_position - value_position);
    return {};
  }

  result<void> token_at(char32_t c) {
    switch (c) {
      case U'*': add_simple(PatternTokenType::asterisk); return {};
      case U'+':
      case U'?': add_simple(PatternTokenType::other_modifier); return {};
      case U'{': add_simple(PatternTokenType::open); return {};
      case U'}': add_simple(PatternTokenType::close); return {};
      case U'\\': {
        if (m_index == m_input.size() - 1) return error(m_next, m_index, "pattern ends with a backslash");
        const std::size_t escaped = m_next;
        next();
        add(PatternTokenType::escaped_char, m_next, escaped, m_next - escaped);
        return {};
      }
      case U':': return name();
      case U'(': return regexp();
      default: add_simple(PatternTokenType::character); return {};
    }
  }

  result<void> name() {
    const std::size_t start = m_next;
    std::size_t position = start;
    while (position < m_input.size() && is_name_code_point(m_input[position], position == start)) ++position;
    if (position <= start) return error(start, m_index, "missing group name");
    add(PatternTokenType::name, position, start, position - start);
    return {};
  }

  result<void> regexp() {
    int depth = 1;
    const std::size_t start = m_next;
    std::size_t position = start;
    while (position < m_input.size()) {
      char32_t c = m_input[position];
      if (c >= 0x80) return error(start, m_index, "non-ASCII character in a regular expression group");
      if (position == start && c == U'?') return error(start, m_index, "regular expression group starts with ?");
      // An escaped code point is skipped together with its backslash, so "\)" does not close the
      // group.
      if (c == U'\\') {
        if (position == m_input.size() - 1) return error(start, m_index, "regular expression group ends with \\");
        c = m_input[++position];
        if (c >= 0x80) return error(start, m_index, "non-ASCII character in a regular expression group");
        ++position;
        continue;
      }
      if (c == U')') {
        if (--depth == 0) {
          ++position;
          break;
        }
      } else if (c == U'(') {
        ++depth;
        // The size check comes first because the next test reads position + 1.
        if (position == m_input.size() - 1) return error(start, m_index, "unbalanced regular expression group");
        // Nested groups must be non-capturing (or lookarounds), so that group numbers stay ours.
        if (m_input[position + 1] != U'?') return error(start, m_index, "capturing group inside a group");
      }
      ++position;
    }
    if (depth != 0) return error(start, m_index, "unbalanced regular expression group");
    // For "(\d+)" at index 0, start is 1 and position ends at 5, so the length is 3 and the value
    // is "\d+".
    const std::size_t length = position - start - 1;
    if (length == 0) return error(start, m_index, "empty regular expression group");
    add(PatternTokenType::regexp, position, start, length);
    return {};
  }

  std::u32string_view m_input;
  TokenizePolicy m_policy;
  std::vector<PatternToken> m_tokens;
  std::size_t m_index = 0;
  std::size_t m_next = 0;
};

}  // namespace

result<std::vector<PatternToken>> tokenize_pattern(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace quillbox::base::detail
