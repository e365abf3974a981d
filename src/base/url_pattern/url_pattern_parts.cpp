// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern_parts.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "base/url_pattern/url_pattern_tokenizer.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {
namespace {

// Turns a pattern string into a list of parts, and such a list into one regular expression.
// parse_pattern_string() tokenizes strictly and hands the tokens to PatternParser, whose run()
// gathers plain text in a buffer and flushes it, encoded, as a fixed part before a group is added.
// A group whose regexp text equals this constant or the segment wildcard text is stored as a
// wildcard part with no text, and generate_pattern_regexp() puts the text back.
constexpr std::string_view full_wildcard_regexp = ".*";

const char* modifier_text(PartModifier modifier) noexcept {
  switch (modifier) {
    case PartModifier::none: return "";
    case PartModifier::optional: return "?";
    case PartModifier::zero_or_more: return "*";
    case PartModifier::one_or_more: return "+";
  }
  return "";
}

class PatternParser {
 public:
  // Keeps references to options and encode, so both must outlive the parser. The segment wildcard
  // text is built once, for add_part() to compare with.
  PatternParser(std::vector<PatternToken> tokens, const PatternOptions& options, const EncodingCallback& encode)
      : m_tokens(std::move(tokens)),
        m_options(options),
        m_encode(encode),
        m_segment_wildcard(segment_wildcard_regexp(options)) {}

  result<std::vector<PatternPart>> run() {
    while (m_index < m_tokens.size()) {
      const PatternToken* char_token = try_consume(PatternTokenType::character);
      const PatternToken* name_token = try_consume(PatternTokenType::name);
      const PatternToken* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? utf8_encode(char_token->value) : std::string();
        // Only the configured prefix joins the group: with prefix "/", "/foo/:id?" becomes the
        // fixed text "/foo" and an optional part that includes the second "/", while in "a:id" the
        // "a" is fixed text.
        if (!prefix.empty() && prefix != m_options.prefix) {
          m_pending_fixed += prefix;
          prefix.clear();
        }
        if (auto flushed = flush_pending_fixed(); !flushed) return unexpected(std::move(flushed).error());
        const PatternToken* modifier = try_consume_modifier();
        if (auto added = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !added) {
          return unexpected(std::move(added).error());
        }
        continue;
      }
      const PatternToken* fixed = char_token != nullptr ? char_token : try_consume(PatternTokenType::escaped_char);
      if (fixed != nullptr) {
        m_pending_fixed += utf8_encode(fixed->value);
        continue;
      }
      if (try_consume(PatternTokenType::open) != nullptr) {
        // Braces hold text, at most one group, and more text. A nested "{" is none of these, so it
        // fails the test for the closing token.
        const std::string prefix = consume_text();
        const PatternToken* group_name = try_consume(PatternTokenType::name);
        const PatternToken* group_regexp = try_consume_regexp_or_wildcard(group_name);
        const std::string suffix = consume_text();
        if (try_consume(PatternTokenType::close) == nullptr) return fail("unclosed group in URL pattern");
        const PatternToken* modifier = try_consume_modifier();
        if (auto added = add_part(prefix, group_name, group_regexp, suffix, modifier); !added) {
          return unexpected(std::move(added).error());
        }
        continue;
      }
      if (auto flushed = flush_pending_fixed(); !flushed) return unexpected(std::move(flushed).error());
      // Only the end token is accepted at this point; a stray "}" or a "+" after plain text fails.
      // Consuming the end token moves m_index past the list and ends the loop.
      if (try_consume(PatternTokenType::end) == nullptr) return fail("unexpected character in URL pattern");
    }
    return std::move(m_parts);
  }

 private:
  const PatternToken* try_consume(PatternTokenType type) {
    if (m_index >= m_tokens.size() || m_tokens[m_index].type != type) return nullptr;
    return &m_tokens[m_index++];
  }

  // An asterisk is a modifier right after a group and a wildcard elsewhere, so in "**" the first
  // is the wildcard and the second repeats it.
  const PatternToken* try_consume_modifier() {
    const PatternToken* token = try_consume(PatternTokenType::other_modifier);
    return token != nullptr ? token : try_consume(PatternTokenType::asterisk);
  }

  // After a name the asterisk is left alone, so ":id*" repeats the named part instead of adding a
  // wildcard.
  const PatternToken* try_consume_regexp_or_wildcard(const PatternToken* name_token) {
    const PatternToken* token = try_consume(PatternTokenType::regexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(PatternTokenType::asterisk);
    return token;
  }

  std::string consume_text() {
    std::string text;
    for (;;) {
      const PatternToken* token = try_consume(PatternTokenType::character);
      if (token == nullptr) token = try_consume(PatternTokenType::escaped_char);
      if (token == nullptr) return text;
      text += utf8_encode(token->value);
    }
  }

  // Encodes the gathered run as one piece. It must run before another part is pushed, or the parts
  // would no longer be in pattern order.
  result<void> flush_pending_fixed() {
    if (m_pending_fixed.empty()) return {};
    auto encoded = m_encode(m_pending_fixed);
    if (!encoded) return unexpected(std::move(encoded).error());
    m_pending_fixed.clear();
    m_parts.push_back({PartType::fixed_text, std::move(*encoded), PartModifier::none, {}, {}, {}});
    return {};
  }

  result<void> add_part(const std::string& prefix, const PatternToken* name_token,
                        const PatternToken* regexp_or_wildcard, const std::string& suffix,
                        const PatternToken* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == U"?") modifier = PartModifier::optional;
      if (modifier_token->value == U"*") modifier = PartModifier::zero_or_more;
      if (modifier_token->value == U"+") modifier = PartModifier::one_or_more;
    }
    // Braces without a modifier are plain text and merge with their neighbours: "{a}b" gives one
    // fixed part "ab".
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
      m_pending_fixed += prefix;
      return {};
    }
    if (auto flushed = flush_pending_fixed(); !flushed) return flushed;
    // The suffix is empty here: with no name or regexp in between, the first consume_text() has
    // taken all the text. "{}?" adds nothing.
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return {};
      auto encoded = m_encode(prefix);
      if (!encoded) return unexpected(std::move(encoded).error());
      m_parts.push_back({PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
      return {};
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = m_segment_wildcard;
    } else if (regexp_or_wildcard->type == PatternTokenType::asterisk) {
      regexp_value = full_wildcard_regexp;
    } else {
      regexp_value = utf8_encode(regexp_or_wildcard->value);
    }
    PartType type = PartType::regexp;
    // Comparing the text makes "(.*)" the same full wildcard as "*" and, with delimiter "/",
    // ":id([^\/]+?)" the same as ":id". Such parts need no std::regex.
    if (regexp_value == m_segment_wildcard) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = utf8_encode(name_token->value);
    } else {
      name = std::to_string(m_next_numeric_name++);
    }
    for (const PatternPart& part : m_parts) {
      if (part.name == name) return fail("duplicate group name in URL pattern");
    }
    // Prefix and suffix are literal text and get encoded, while the regexp source is stored as
    // written.
    auto encoded_prefix = m_encode(prefix);
    if (!encoded_prefix) return unexpected(std::move(encoded_prefix).error());
    auto encoded_suffix = m_encode(suffix);
    if (!encoded_suffix) return unexpected(std::move(encoded_suffix).error());
    m_parts.push_back({type, std::move(regexp_value), modifier, std::move(name), std::move(*encoded_prefix),
                       std::move(*encoded_suffix)});
    return {};
  }

  std::vector<PatternToken> m_tokens;
  const PatternOptions& m_options;
  const EncodingCallback& m_encode;
  std::string m_segment_wildcard;
  std::vector<PatternPart> m_parts;
  std::string m_pending_fixed;
  std::size_t m_index = 0;
  std::size_t m_next_numeric_name = 0;
};

}  // namespace

// Working by byte is enough, as the escaped characters are ASCII and no byte of a multi-byte UTF-8
// sequence equals one.
std::string escape_regexp_string(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\': out.push_back('\\'); break;
      default: break;
    }
    out.push_back(c);
  }
  return out;
}

// Escapes what the pattern syntax reads specially, so the text parses back as itself: "a?b"
// becomes "a\?b".
std::string escape_pattern_string(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\': out.push_back('\\'); break;
      default: break;
    }
    out.push_back(c);
  }
  return out;
}

// Delimiter "/" gives "[^\/]+?". An empty delimiter gives "[^]+?", any character, which
// to_std_regex_syntax() rewrites for std::regex.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

result<std::vector<PatternPart>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                                      const EncodingCallback& encode) {
  auto tokens = tokenize_pattern(utf8_decode(input), TokenizePolicy::strict);
  if (!tokens) return fail("invalid URL pattern: " + tokens.error().text);
  return PatternParser(std::move(*tokens), options, encode).run();
}

// Adds a capturing group for each part that is not fixed text. One regexp part makes the component
// use this expression in place of PartMatcher for all its parts, so a change to what a part
// matches has to be made in both.
std::string generate_pattern_regexp(const std::vector<PatternPart>& parts, const PatternOptions& options) {
  std::string out = "^";
  for (const PatternPart& part : parts) {
    const std::string modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        out += escape_regexp_string(part.value);
      } else {
        // The group makes the modifier cover the whole text: "{foo}?" gives "(?:foo)?", not an
        // optional last "o".
        out += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
      }
      continue;
    }
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) value = segment_wildcard_regexp(options);
    if (part.type == PartType::full_wildcard) value = full_wildcard_regexp;
    const bool single = part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      // A repeated value gets an inner group so that the capture holds the whole run, not just its
      // last round.
      out += single ? "(" + value + ")" + modifier : "((?:" + value + ")" + modifier + ")";
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      out += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier;
      continue;
    }
    // With prefix and delimiter "/", "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", which
    // on "/a/b" captures "a/b": suffix and prefix are captured between rounds but not at the ends.
    // One round is already required, so "+" adds nothing and "*" makes the whole optional.
    out += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    if (part.modifier == PartModifier::zero_or_more) out.push_back('?');
  }
  out.push_back('$');
  return out;
}

}  // namespace quillbox::base::detail
