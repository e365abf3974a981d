// SPDX-License-Identifier: MIT
#include "app/services/path_rules.hpp"

#include <cctype>

#include "base/path_separators.hpp"

namespace quillbox::app::services {
namespace {

// Takes path text apart, changes the pieces and writes them back. normalize and resolve run parse,
// folded and render in that order; join glues text together and leaves the rest to normalize.
// dirname, extname and basename work on the parsed components without folding, so "." and ".."
// count as ordinary names there. The style is passed to each step that reads or writes separators,
// and no state is kept between calls.
bool is_separator(char c, PathStyle style) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

char primary_separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

// A path taken apart: Windows prefix ("C:", "\\server\share"), whether a root separator
// follows it, and the components between separators (empty ones dropped).
struct Parsed {
  std::string prefix;
  bool unc = false;
  bool root = false;
  std::vector<std::string> parts;
  // Whether the text ended in a separator after at least one component; render writes it back only
  // when asked to.
  bool trailing = false;
};

// With Windows rules "c:\a\\b\" gives prefix "C:", root set, parts "a" and "b", and trailing set.
Parsed parse(std::string_view path, PathStyle style) {
  Parsed out;
  std::size_t at = 0;
  if (style == PathStyle::windows) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':') {
      // The drive letter is upper-cased so that resolve can compare prefixes directly: "d:" and
      // "D:" are the same drive.
      out.prefix = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":";
      at = 2;
    } else if (path.size() >= 3 && is_separator(path[0], style) && is_separator(path[1], style) &&
               !is_separator(path[2], style)) {
      // \\server\share: both names belong to the prefix, and the path is rooted after them.
      std::size_t end = 2;
      // Takes at most two names. For "\\srv\share\x" the first ends at 5 and the second at 11, so
      // the components start from index 11.
      int names = 0;
      while (names < 2 && end < path.size()) {
        std::size_t next = end;
        while (next < path.size() && !is_separator(path[next], style)) ++next;
        ++names;
        end = next;
        if (names < 2 && end < path.size()) ++end;
      }
      out.prefix = "\\\\";
      for (std::size_t i = 2; i < end; ++i) out.prefix += is_separator(path[i], style) ? '\\' : path[i];
      // With a server name alone, as in "\\srv\", the loop has stepped past the last separator; it
      // is dropped here because render adds the root separator itself.
      if (!out.prefix.empty() && out.prefix.back() == '\\' && out.prefix.size() > 2) out.prefix.pop_back();
      out.unc = true;
      out.root = true;
      at = end;
    }
  }
  if (at < path.size() && is_separator(path[at], style)) out.root = true;
  std::size_t start = at;
  // Runs one step past the last character so that a final component without a separator after it
  // is stored too.
  for (std::size_t i = at; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i], style)) {
      if (i > start) out.parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  out.trailing = !path.empty() && path.size() > at && is_separator(path.back(), style) && !out.parts.empty();
  return out;
}

std::string render(const Parsed& parsed, PathStyle style, bool keep_trailing) {
  const char sep = primary_separator(style);
  std::string out = parsed.prefix;
  // The root is written apart from the prefix, so "C:x" stays relative to its drive and does not
  // turn into "C:\x".
  if (parsed.root) out += sep;
  for (std::size_t i = 0; i < parsed.parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parsed.parts[i];
  }
  if (keep_trailing && parsed.trailing && !parsed.parts.empty()) out += sep;
  return out;
}

// Works as a stack: "a/../../b" becomes "../b", while the rooted "/a/../../b" becomes "/b".
Parsed folded(Parsed parsed) {
  std::vector<std::string> stack;
  for (auto& part : parsed.parts) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." already kept cannot be cancelled by the next one, so "../.." keeps both.
      if (!stack.empty() && stack.back() != "..") {
        stack.pop_back();
      } else if (!parsed.root) {
        stack.push_back(std::move(part));
      }
      continue;
    }
    stack.push_back(std::move(part));
  }
  parsed.parts = std::move(stack);
  return parsed;
}

}  // namespace

PathStyle native_path_style() noexcept {
  return base::backslash_is_separator() ? PathStyle::windows : PathStyle::posix;
}

bool is_absolute(std::string_view path, PathStyle style) {
  const Parsed parsed = parse(path, style);
  if (style == PathStyle::posix) return parsed.root;
  // Windows needs both halves: "\x" lacks a drive and "C:x" lacks a root, so neither is absolute.
  return parsed.root && !parsed.prefix.empty();
}

std::string normalize(std::string_view path, PathStyle style) {
  std::string out = render(folded(parse(path, style)), style, true);
  return out.empty() ? "." : out;
}

// A rooted part does not start over here, unlike in resolve: "a" and "/b" give "a//b", which
// normalizes to "a/b".
std::string join(const std::vector<std::string>& parts, PathStyle style) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += primary_separator(style);
    joined += part;
  }
  return normalize(joined, style);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view current_dir, PathStyle style) {
  // Stays unparsed text while the parts are applied; folding happens once at the end, so a ".."
  // can climb out of earlier parts.
  std::string base(current_dir);
  for (const auto& part : parts) {
    if (part.empty()) continue;
    const Parsed parsed = parse(part, style);
    if (is_absolute(part, style)) {
      base = part;
    } else if (style == PathStyle::windows && parsed.root) {
      // "\x" stays on the current drive.
      base = parse(base, style).prefix + part;
    } else if (style == PathStyle::windows && !parsed.prefix.empty()) {
      // "D:x" is relative to the current directory only when that is on the same drive.
      const Parsed current = parse(base, style);
      // Only drive prefixes get here, since a UNC part is already absolute. Upper-casing keeps the
      // length, so the offset fits the original text.
      const std::string rest = part.substr(parsed.prefix.size());
      // From "C:\w", "C:x" gives "C:\w\x" and "D:x" gives "D:\x".
      base = current.prefix == parsed.prefix ? base + primary_separator(style) + rest
                                             : parsed.prefix + primary_separator(style) + rest;
    } else {
      base += primary_separator(style);
      base += part;
    }
  }
  std::string out = render(folded(parse(base, style)), style, false);
  return out.empty() ? "." : out;
}

result<std::string> dirname(std::string_view path, PathStyle style) {
  Parsed parsed = parse(path, style);
  if (parsed.parts.empty()) return fail("Couldn't get the parent directory");
  // Dropping the only component of "/x" leaves the root "/", while "x" leaves nothing and becomes
  // ".".
  parsed.parts.pop_back();
  std::string out = render(parsed, style, false);
  return out.empty() ? std::string(".") : out;
}

result<std::string> extname(std::string_view path, PathStyle style) {
  const Parsed parsed = parse(path, style);
  if (parsed.parts.empty()) return fail("Couldn't get the extension of the file");
  const std::string& name = parsed.parts.back();
  const std::size_t dot = name.rfind('.');
  // ".." needs its own test because its last dot is at index 1. "a.tar.gz" gives "gz", and "a."
  // succeeds with an empty extension.
  if (name == ".." || dot == std::string::npos || dot == 0) return fail("Couldn't get the extension of the file");
  return name.substr(dot + 1);
}

result<std::string> basename(std::string_view path, const std::optional<std::string>& ext, PathStyle style) {
  const Parsed parsed = parse(path, style);
  if (parsed.parts.empty()) return fail("Couldn't get the basename");
  std::string name = parsed.parts.back();
  // `ext` is compared as plain text, dot included: "a.txt" without ".txt" is "a", but without
  // "txt" it is "a.".
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) name.resize(name.size() - ext->size());
  return name;
}

}  // namespace quillbox::app::services
