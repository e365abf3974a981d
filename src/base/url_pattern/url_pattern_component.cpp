// SPDX-License-Identifier: MIT
#include "base/url_pattern/url_pattern_component.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace quillbox::base::detail {
namespace {

// Sets of input positions, used to run a part list as a nondeterministic matcher: each part
// maps the positions where it may start to the positions where it may end. This keeps matching
// linear in practice and free of recursion, whatever the page's URL looks like.
struct PositionSet {
  explicit PositionSet(std::size_t input_length) : member(input_length + 1, '\0') {}
  std::string member;  // one flag per position; a string, as GCC wrongly suspects a null vector here
  std::vector<std::size_t> list;

  bool insert(std::size_t position) {
    if (member[position] != '\0') return false;
    member[position] = '\1';
    list.push_back(position);
    return true;
  }
  bool empty() const noexcept { return list.empty(); }
};

using Positions = std::vector<std::size_t>;

class PartMatcher {
 public:
  PartMatcher(std::string_view input, const PatternOptions& options) : m_input(input), m_options(options) {}

  bool run(const std::vector<PatternPart>& parts) const {
    PositionSet current(m_input.size());
    current.insert(0);
    for (const PatternPart& part : parts) {
      current = apply(part, current);
      if (current.empty()) return false;
    }
    return current.member[m_input.size()] != '\0';
  }

 private:
  Positions literal(std::string_view text, const Positions& from) const {
    Positions out;
    for (const std::size_t p : from) {
      if (m_input.substr(p).starts_with(text)) out.push_back(p + text.size());
    }
    return out;
  }

  Positions wildcard(const PatternPart& part, const Positions& from) const {
    Positions out;
    if (from.empty()) return out;
    if (part.type == PartType::full_wildcard) {
      for (std::size_t p = *std::min_element(from.begin(), from.end()); p <= m_input.size(); ++p) out.push_back(p);
      return out;
    }
    // A segment is one or more characters other than the delimiter; sorted starts let each
    // character be scanned once.
    Positions starts = from;
    std::sort(starts.begin(), starts.end());
    const bool has_delimiter = !m_options.delimiter.empty();
    const char delimiter = has_delimiter ? m_options.delimiter.front() : '\0';
    std::size_t covered = 0;
    for (const std::size_t start : starts) {
      std::size_t p = std::max(start, covered);
      while (p < m_input.size() && !(has_delimiter && m_input[p] == delimiter)) out.push_back(++p);
      covered = p;
    }
    return out;
  }

  // Adds every position reachable from `reached` by repeating `step`, visiting each once.
  template <class Step>
  PositionSet closure(PositionSet reached, Step step) const {
    Positions frontier = reached.list;
    while (!frontier.empty()) {
      const Positions next = step(frontier);
      frontier.clear();
      for (const std::size_t p : next) {
        if (reached.insert(p)) frontier.push_back(p);
      }
    }
    return reached;
  }

  PositionSet make(const Positions& positions) const {
    PositionSet out(m_input.size());
    for (const std::size_t p : positions) out.insert(p);
    return out;
  }

  static PositionSet unite(PositionSet a, const PositionSet& b) {
    for (const std::size_t p : b.list) a.insert(p);
    return a;
  }

  PositionSet apply(const PatternPart& part, const PositionSet& from) const {
    if (part.type == PartType::fixed_text) {
      const auto step = [&](const Positions& s) { return literal(part.value, s); };
      return repeat(part.modifier, from, step);
    }
    const auto value = [&](const Positions& s) { return wildcard(part, s); };
    if (part.prefix.empty() && part.suffix.empty()) return repeat(part.modifier, from, value);
    PositionSet once = make(value(literal(part.prefix, from.list)));
    if (part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more) {
      once = closure(std::move(once),
                     [&](const Positions& s) { return value(literal(part.prefix, literal(part.suffix, s))); });
    }
    PositionSet done = make(literal(part.suffix, once.list));
    if (part.modifier == PartModifier::optional || part.modifier == PartModifier::zero_or_more) {
      done = unite(std::move(done), from);
    }
    return done;
  }

  template <class Step>
  PositionSet repeat(PartModifier modifier, const PositionSet& from, Step step) const {
    PositionSet once = make(step(from.list));
    switch (modifier) {
      case PartModifier::none: return once;
      case PartModifier::optional: return unite(std::move(once), from);
      case PartModifier::one_or_more: return closure(std::move(once), step);
      case PartModifier::zero_or_more: return unite(closure(std::move(once), step), from);
    }
    return once;
  }

  std::string_view m_input;
  const PatternOptions& m_options;
};

// std::regex does not know the "[^]" class (any character) of ECMAScript 2015. Back-references
// are refused here rather than by std::regex: libstdc++ reads their number into a signed integer
// that a long one overflows before it reports the error.
std::optional<std::string> to_std_regex_syntax(std::string pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9') return std::nullopt;
      out += pattern.substr(i, 2);
      ++i;
    } else if (pattern.compare(i, 3, "[^]") == 0) {
      out += "[\\s\\S]";
      i += 2;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

#if defined(__GLIBCXX__)
// libstdc++'s default matcher recurses once per input character, which a long URL turns into a
// stack overflow; its breadth-first matcher does not (and refuses back-references).
constexpr auto regex_flags = std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr auto regex_flags = std::regex::ECMAScript;
#endif

}  // namespace

result<PatternComponent> PatternComponent::compile(std::string_view pattern, const PatternOptions& options,
                                                   const EncodingCallback& encode) {
  auto parts = parse_pattern_string(pattern, options, encode);
  if (!parts) return unexpected(std::move(parts).error());
  PatternComponent component;
  component.m_options = options;
  const bool has_regexp =
      std::any_of(parts->begin(), parts->end(), [](const PatternPart& part) { return part.type == PartType::regexp; });
  if (has_regexp) {
    const auto converted = to_std_regex_syntax(generate_pattern_regexp(*parts, options));
    if (!converted) return fail("invalid regular expression in URL pattern");
    const std::string& source = *converted;
    // std::regex compiles recursively, a call level or more per atom and per nested group, so a
    // long expression would exhaust the stack (1 MiB on a Windows main thread).
    if (source.size() > max_regexp_source_length) return fail("regular expression in URL pattern is too long");
    try {
      component.m_regex = std::make_shared<const std::regex>(source, regex_flags);
    } catch (const std::regex_error&) {
      return fail("invalid regular expression in URL pattern");
    }
  }
  component.m_parts = std::move(*parts);
  return component;
}

bool PatternComponent::matches(std::string_view input) const {
  if (m_regex != nullptr) {
    if (input.size() > max_regexp_input_length) return false;
    try {
      return std::regex_match(input.begin(), input.end(), *m_regex);
    } catch (const std::regex_error&) {
      return false;  // the matcher's complexity limit; refusing is the safe answer
    }
  }
  if (input.size() > max_input_length) return false;
  return PartMatcher(input, m_options).run(m_parts);
}

bool PatternComponent::matches_a_special_scheme() const {
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (matches(scheme)) return true;
  }
  return false;
}

}  // namespace quillbox::base::detail
