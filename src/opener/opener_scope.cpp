// SPDX-License-Identifier: MIT
#include "opener/opener_scope.hpp"

#include "base/utf8.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/glob.hpp"
#include "base/path_separators.hpp"

namespace quillbox::opener {
namespace {

namespace fs = std::filesystem;

// Brackets rather than backslashes, because on Windows a backslash in a pattern is a separator.
// A backslash itself only survives into the scope form on systems where it is a name character.
std::string escape_glob(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::string with_forward_slashes(std::string_view text) {
  std::string out(text);
  if (base::backslash_is_separator()) {
    for (char& c : out) {
      if (c == '\\') c = '/';
    }
  }
  return out;
}

bool is_variable_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

OpenerScope::OpenerScope(bridge::ScopeLists<OpenerScopeEntry> entries, BaseDirectoryResolver base_directories)
    : m_entries(std::move(entries)), m_base_directories(std::move(base_directories)) {}

bool OpenerScope::allows_url(std::string_view url, const std::optional<std::string>& with) const {
  const auto matches = [&](const OpenerScopeEntry& entry) {
    return entry.kind == OpenerScopeEntry::Kind::url && base::glob_match(entry.pattern, url) && entry.app.matches(with);
  };
  for (const auto& entry : m_entries.deny) {
    if (matches(entry)) return false;
  }
  for (const auto& entry : m_entries.allow) {
    if (matches(entry)) return true;
  }
  return false;
}

bool OpenerScope::allows_path(std::string_view path, const std::optional<std::string>& with) const {
  const auto form = detail::scope_path_form(path);
  if (!form) return false;
  for (const auto& entry : m_entries.deny) {
    if (entry.kind == OpenerScopeEntry::Kind::path && path_entry_matches(entry, *form)) return false;
  }
  // The program rule belongs to the entry that admits the path: a rule granted for one folder
  // must not carry over to another folder granted without it.
  for (const auto& entry : m_entries.allow) {
    if (entry.kind == OpenerScopeEntry::Kind::path && entry.app.matches(with) && path_entry_matches(entry, *form)) {
      return true;
    }
  }
  return false;
}

bool OpenerScope::path_entry_matches(const OpenerScopeEntry& entry, const std::string& path) const {
  const auto pattern = detail::expand_path_pattern(entry.pattern, m_base_directories);
  return pattern && base::glob_match(*pattern, path);
}

std::string url_refused_text(std::string_view url, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open url " + std::string(url);
  if (with) text += " with " + *with;
  return text;
}

std::string path_refused_text(std::string_view path, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open path " + std::string(path);
  if (with) text += " with " + *with;
  return text;
}

namespace detail {

std::optional<std::string> scope_path_form(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  fs::path absolute = fs::absolute(base::utf8_path(path), ec);
  if (ec) return std::nullopt;
  absolute = absolute.lexically_normal();
  // Following links keeps a link inside an allowed folder from opening what it points to
  // elsewhere; the part of the path that does not exist stays lexical.
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) resolved = absolute;
  std::string text = base::generic_path_utf8(resolved);
  while (text.size() > 1 && text.back() == '/' && !(text.size() == 3 && text[1] == ':')) text.pop_back();
  return text;
}

std::optional<std::string> expand_path_pattern(std::string_view pattern, const BaseDirectoryResolver& directories) {
  if (pattern.empty() || pattern.front() != '$') return with_forward_slashes(pattern);
  std::size_t end = 1;
  while (end < pattern.size() && is_variable_char(pattern[end])) ++end;
  const std::string_view variable = pattern.substr(1, end - 1);
  const std::string_view rest = pattern.substr(end);
  const bool at_separator =
      rest.empty() || rest.front() == '/' || (base::backslash_is_separator() && rest.front() == '\\');
  if (variable.empty() || !at_separator || !directories) return std::nullopt;
  const auto folder = directories(variable);
  if (!folder || folder->empty()) return std::nullopt;
  const auto folder_form = scope_path_form(*folder);
  if (!folder_form) return std::nullopt;
  std::string base = escape_glob(*folder_form);
  std::string tail = with_forward_slashes(rest);
  if (!base.empty() && base.back() == '/' && !tail.empty() && tail.front() == '/') tail.erase(0, 1);
  return base + tail;
}

}  // namespace detail
}  // namespace quillbox::opener
