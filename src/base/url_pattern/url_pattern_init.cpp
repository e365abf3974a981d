// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern_init.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/url_pattern/url_pattern_canonicalize.hpp"
#include "base/url_pattern/url_pattern_component.hpp"
#include "base/url_pattern/url_pattern_tokenizer.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {
namespace {

// Cuts a constructor string into component substrings by walking its tokens as a state machine.
// run() drives the loop, step() looks for the separator that ends the current state, and
// change_state() stores the text since the last boundary and fills in components that were jumped
// over. In init and authority the kind of text is not yet known, so the parser scans ahead, then
// rewinds and reads it again under the right state. The enumerators stand in URL order because
// change_state() tests ranges of them.
enum class InitState { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<PatternToken> tokens)
      : m_input(std::move(input)), m_tokens(std::move(tokens)) {}

  // Can run once, since the result is moved out. A rewind or state change sets m_increment to 0,
  // so the token at the new m_index is examined under the new state instead of being stepped over.
  result<PatternInit> run() {
    while (m_index < m_tokens.size()) {
      m_increment = 1;
      if (m_tokens[m_index].type == PatternTokenType::end) {
        // Still in init means no ":" separator turned up, so the string is relative and its first
        // token decides: "#top" is a hash, "?q" a search, "/a" a pathname.
        if (m_state == InitState::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(InitState::hash, 1);
          } else if (is_search_prefix()) {
            change_state(InitState::search, 1);
          } else {
            change_state(InitState::pathname, 0);
          }
          m_index += m_increment;
          continue;
        }
        if (m_state == InitState::authority) {
          rewind_and_set(InitState::hostname);
          m_index += m_increment;
          continue;
        }
        change_state(InitState::done, 0);
        break;
      }
      if (m_tokens[m_index].type == PatternTokenType::open) {
        ++m_group_depth;
        m_index += m_increment;
        continue;
      }
      if (m_group_depth > 0) {
        if (m_tokens[m_index].type == PatternTokenType::close) {
          --m_group_depth;
        } else {
          m_index += m_increment;
          continue;
        }
      }
      if (auto stepped = step(); !stepped) return unexpected(std::move(stepped).error());
      m_index += m_increment;
    }
    // An empty string is a pattern that matches only an empty port, whereas an absent port is left
    // open.
    if (m_result.hostname && !m_result.port) m_result.port = std::string();
    return std::move(m_result);
  }

 private:
  result<void> step() {
    switch (m_state) {
      case InitState::init:
        if (is_non_special_char(m_index, U':')) rewind_and_set(InitState::protocol);
        break;
      case InitState::protocol:
        if (is_non_special_char(m_index, U':')) {
          auto special = protocol_matches_a_special_scheme();
          if (!special) return unexpected(std::move(special).error());
          m_protocol_is_special = *special;
          InitState next = InitState::pathname;
          std::size_t skip = 1;
          if (is_non_special_char(m_index + 1, U'/') && is_non_special_char(m_index + 2, U'/')) {
            next = InitState::authority;
            skip = 3;
          } else if (m_protocol_is_special) {
            next = InitState::authority;
          }
          change_state(next, skip);
        }
        break;
      case InitState::authority:
        // A "@" shows that the scanned text began with credentials, so it is read again from its
        // start as a username.
        if (is_non_special_char(m_index, U'@')) {
          rewind_and_set(InitState::username);
        } else if (is_non_special_char(m_index, U'/') || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set(InitState::hostname);
        }
        break;
      case InitState::username:
        if (is_non_special_char(m_index, U':')) {
          change_state(InitState::password, 1);
        } else if (is_non_special_char(m_index, U'@')) {
          change_state(InitState::hostname, 1);
        }
        break;
      case InitState::password:
        if (is_non_special_char(m_index, U'@')) change_state(InitState::hostname, 1);
        break;
      case InitState::hostname:
        // Brackets are counted so that in "[::1]:80" only the ":" after "]" starts the port.
        if (is_non_special_char(m_index, U'[')) {
          ++m_ipv6_bracket_depth;
        } else if (is_non_special_char(m_index, U']')) {
          --m_ipv6_bracket_depth;
        } else if (is_non_special_char(m_index, U':') && m_ipv6_bracket_depth == 0) {
          change_state(InitState::port, 1);
        } else if (is_non_special_char(m_index, U'/')) {
          // Skipping no token keeps the "/" as the first character of the pathname, while ":", "?"
          // and "#" are dropped as separators.
          change_state(InitState::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(InitState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(InitState::hash, 1);
        }
        break;
      case InitState::port:
        if (is_non_special_char(m_index, U'/')) {
          change_state(InitState::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(InitState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(InitState::hash, 1);
        }
        break;
      case InitState::pathname:
        if (is_search_prefix()) {
          change_state(InitState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(InitState::hash, 1);
        }
        break;
      case InitState::search:
        if (is_hash_prefix()) change_state(InitState::hash, 1);
        break;
      case InitState::hash:
      case InitState::done: break;
    }
    return {};
  }

  // Lets step() look ahead past the end of the list by answering with the last token; the list
  // must not be empty.
  const PatternToken& safe_token(std::size_t index) const {
    return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
  }

  bool is_non_special_char(std::size_t index, char32_t value) const {
    const PatternToken& token = safe_token(index);
    if (token.value.size() != 1 || token.value.front() != value) return false;
    return token.type == PatternTokenType::character || token.type == PatternTokenType::escaped_char ||
           token.type == PatternTokenType::invalid_char;
  }

  bool is_hash_prefix() const { return is_non_special_char(m_index, U'#'); }

  // In "/a?b" the "?" follows a plain character and starts the search "b"; in "/:id?" it follows a
  // name and stays in the pathname.
  bool is_search_prefix() const {
    if (is_non_special_char(m_index, U'?')) return true;
    if (m_tokens[m_index].value != U"?") return false;
    if (m_index == 0) return true;
    // A "?" right after a group or wildcard is its modifier, not the start of the search.
    const PatternTokenType previous = safe_token(m_index - 1).type;
    return previous != PatternTokenType::name && previous != PatternTokenType::regexp &&
           previous != PatternTokenType::close && previous != PatternTokenType::asterisk;
  }

  // Cuts the raw input between token offsets, so escapes, braces and modifiers survive for the
  // later compile. m_index must still be on the ending token, which is why change_state() calls
  // this before it moves on.
  std::string component_string() const {
    const std::size_t end = m_tokens[m_index].index;
    const std::size_t start = safe_token(m_component_start).index;
    return utf8_encode(std::u32string_view(m_input).substr(start, end - start));
  }

  // Compiled early because the answer steers the parse; a pattern such as "http{s}?" counts as
  // special since it matches "http".
  result<bool> protocol_matches_a_special_scheme() const {
    auto component = PatternComponent::compile(component_string(), default_pattern_options, canonicalize_protocol);
    if (!component) return unexpected(std::move(component).error());
    return component->matches_a_special_scheme();
  }

  void rewind() {
    m_index = m_component_start;
    m_increment = 0;
  }

  void rewind_and_set(InitState state) {
    rewind();
    m_state = state;
  }

  std::optional<std::string>* slot(InitState state) {
    switch (state) {
      case InitState::protocol: return &m_result.protocol;
      case InitState::username: return &m_result.username;
      case InitState::password: return &m_result.password;
      case InitState::hostname: return &m_result.hostname;
      case InitState::port: return &m_result.port;
      case InitState::pathname: return &m_result.pathname;
      case InitState::search: return &m_result.search;
      case InitState::hash: return &m_result.hash;
      case InitState::init:
      case InitState::authority:
      case InitState::done: break;
    }
    return nullptr;
  }

  static bool in(InitState s, InitState low, InitState high) noexcept { return s >= low && s <= high; }

  void change_state(InitState next, std::size_t skip) {
    if (auto* target = slot(m_state); target != nullptr) *target = component_string();
    if (m_state != InitState::init && next != InitState::done) {
      if (in(m_state, InitState::protocol, InitState::password) && in(next, InitState::port, InitState::hash) &&
          !m_result.hostname) {
        m_result.hostname = std::string();
      }
      if (in(m_state, InitState::protocol, InitState::port) && in(next, InitState::search, InitState::hash) &&
          !m_result.pathname) {
        m_result.pathname = m_protocol_is_special ? "/" : "";
      }
      if (in(m_state, InitState::protocol, InitState::pathname) && next == InitState::hash && !m_result.search) {
        m_result.search = std::string();
      }
    }
    m_state = next;
    m_index += skip;
    m_component_start = m_index;
    m_increment = 0;
  }

  std::u32string m_input;
  std::vector<PatternToken> m_tokens;
  PatternInit m_result;
  std::size_t m_component_start = 0;
  std::size_t m_index = 0;
  std::size_t m_increment = 1;
  int m_group_depth = 0;
  int m_ipv6_bracket_depth = 0;
  bool m_protocol_is_special = false;
  InitState m_state = InitState::init;
};

}  // namespace

result<PatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = utf8_decode(input);
  // Lenient, since a bare ":" is not valid pattern syntax by itself; the component text is
  // tokenized strictly when it is compiled.
  auto tokens = tokenize_pattern(code_points, TokenizePolicy::lenient);
  if (!tokens) return unexpected(std::move(tokens).error());
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace quillbox::base::detail
