// SPDX-License-Identifier: MIT
#include "base/glob.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillbox::base {
namespace {

// Invalid UTF-8 bytes become lone surrogates, which no valid sequence decodes to, so they
// stay distinct from every real character and still match "?" and "*".
constexpr char32_t invalid_byte_base = 0xDC00;

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, cp = b0 & 0x1Fu, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, cp = b0 & 0x0Fu, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, cp = b0 & 0x07u, minimum = 0x10000;
    }
    bool valid = length != 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0u) != 0x80u) {
        valid = false;
      } else {
        cp = (cp << 6) | (b & 0x3Fu);
      }
    }
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(cp);
      i += length;
    } else {
      out.push_back(invalid_byte_base + b0);
      ++i;
    }
  }
  return out;
}

struct char_range {
  char32_t low;
  char32_t high;
};

struct char_class {
  std::vector<char_range> ranges;
  bool negated = false;

  bool contains(char32_t c) const {
    bool found = false;
    for (const auto& r : ranges) {
      if (c >= r.low && c <= r.high) {
        found = true;
        break;
      }
    }
    return found != negated;
  }
};

enum class token_kind { literal, any_one, any_run, one_of };

struct token {
  token_kind kind;
  char32_t ch = 0;
  std::size_t class_index = 0;
};

struct compiled_pattern {
  std::vector<token> tokens;
  std::vector<char_class> classes;
};

// Reads one class member at `j`, honouring a backslash escape; advances `j` past it.
char32_t read_class_char(const std::vector<char32_t>& p, std::size_t& j) {
  if (p[j] == U'\\' && j + 1 < p.size()) {
    j += 2;
    return p[j - 1];
  }
  return p[j++];
}

// Parses the class whose "[" is at `open`. Returns the index just past its "]", or 0 when the
// class is not closed (the "[" is then an ordinary character).
std::size_t parse_class(const std::vector<char32_t>& p, std::size_t open, char_class& out) {
  std::size_t j = open + 1;
  if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
    out.negated = true;
    ++j;
  }
  bool first = true;
  while (j < p.size()) {
    if (p[j] == U']' && !first) return j + 1;
    first = false;
    const char32_t low = read_class_char(p, j);
    if (j + 1 < p.size() && p[j] == U'-' && p[j + 1] != U']') {
      ++j;
      const char32_t high = read_class_char(p, j);
      out.ranges.push_back({low, high});  // a reversed range holds nothing, as in fnmatch
    } else {
      out.ranges.push_back({low, low});
    }
  }
  return 0;
}

compiled_pattern compile(std::string_view pattern) {
  const std::vector<char32_t> p = decode_utf8(pattern);
  compiled_pattern out;
  out.tokens.reserve(p.size());
  std::size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    if (c == U'*') {
      // Consecutive stars mean the same as one; folding them keeps the matcher's restart cheap.
      if (out.tokens.empty() || out.tokens.back().kind != token_kind::any_run) {
        out.tokens.push_back({token_kind::any_run});
      }
      ++i;
    } else if (c == U'?') {
      out.tokens.push_back({token_kind::any_one});
      ++i;
    } else if (c == U'\\' && i + 1 < p.size()) {
      out.tokens.push_back({token_kind::literal, p[i + 1]});
      i += 2;
    } else if (c == U'[') {
      char_class cls;
      const std::size_t end = parse_class(p, i, cls);
      if (end == 0) {
        out.tokens.push_back({token_kind::literal, c});
        ++i;
      } else {
        out.tokens.push_back({token_kind::one_of, 0, out.classes.size()});
        out.classes.push_back(std::move(cls));
        i = end;
      }
    } else {
      out.tokens.push_back({token_kind::literal, c});
      ++i;
    }
  }
  return out;
}

bool token_matches(const compiled_pattern& pattern, const token& tok, char32_t c) {
  switch (tok.kind) {
    case token_kind::literal: return tok.ch == c;
    case token_kind::any_one: return true;
    case token_kind::one_of: return pattern.classes[tok.class_index].contains(c);
    case token_kind::any_run: break;
  }
  return false;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  const compiled_pattern compiled = compile(pattern);
  const std::vector<char32_t> t = decode_utf8(text);
  const auto& tokens = compiled.tokens;

  // Since "*" crosses every character, only the latest star ever needs to be retried: an
  // earlier star can absorb whatever a later one would, so one restart point suffices.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t i = 0;
  std::size_t star_p = none;
  std::size_t star_i = 0;
  while (i < t.size()) {
    if (p < tokens.size() && tokens[p].kind == token_kind::any_run) {
      star_p = ++p;
      star_i = i;
      continue;
    }
    if (p < tokens.size() && token_matches(compiled, tokens[p], t[i])) {
      ++p;
      ++i;
      continue;
    }
    if (star_p == none) return false;
    p = star_p;
    i = ++star_i;
  }
  while (p < tokens.size() && tokens[p].kind == token_kind::any_run) ++p;
  return p == tokens.size();
}

}  // namespace quillbox::base
