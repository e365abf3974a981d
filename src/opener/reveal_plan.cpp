// SPDX-License-Identifier: MIT
#include "opener/reveal_plan.hpp"

#include <utility>

#include "opener/path_probe.hpp"

namespace quillbox::opener {
namespace {

// Turns the page's paths into groups for the file manager in two passes. The first runs each path
// through checked_absolute, which goes from text-only tests to file-system calls; the second sorts
// the results by parent folder. A single bad path fails the whole plan, so nothing is shown for
// the others. Prefix stripping works on text alone and gives up when the shorter spelling might
// name another file.
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// UTF-8 characters, not bytes: the 255 limit is the file system's per-name limit.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Skips continuation bytes (10xxxxxx): "é" is C3 A9, and A9 & C0 is 80, so it counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool is_ordinary_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || character_count(name) > 255) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*': return false;
      default: break;
    }
  }
  return true;
}

result<std::string> checked_absolute(std::string_view input) {
  // "\\?\C:\dir\file" names the same file as "C:\dir\file", so the prefix goes before the
  // text is judged.
  const std::string path =
      detail::uses_extended_length_paths() ? detail::strip_extended_length_prefix(input) : std::string(input);
  // Before any system call: asking about "\\server\share" alone makes the system connect and
  // offer the user's credentials, and "\\.\" names devices and pipes.
  if (detail::is_device_or_network_path(path)) return fail(std::string(not_local_text));
  if (path.empty()) return fail("cannot make an empty path absolute");
  if (path.find('\0') != std::string::npos) return fail("strings passed to WinAPI cannot contain NULs");
  auto absolute = detail::absolute_path(path);
  if (!absolute) return absolute;
  auto exists = detail::path_exists(*absolute);
  if (!exists) return unexpected(std::move(exists).error());
  if (!*exists) return fail("path doesn't exist");
  return absolute;
}

}  // namespace

result<std::vector<RevealGroup>> plan_reveal(const std::vector<std::string>& paths) {
  std::vector<std::string> absolute;
  absolute.reserve(paths.size());
  for (const auto& path : paths) {
    auto checked = checked_absolute(path);
    if (!checked) return unexpected(std::move(checked).error());
    absolute.push_back(std::move(*checked));
  }

  std::vector<RevealGroup> groups;
  for (auto& path : absolute) {
    auto parent = detail::parent_folder(path);
    if (!parent) return fail("Path doesn't have a parent: " + path);
    // A linear search keeps first-seen order: /a/x, /b/y, /a/z gives /a with /a/x and /a/z, then
    // /b with /b/y.
    auto group = groups.begin();
    while (group != groups.end() && group->parent != *parent) ++group;
    if (group == groups.end()) {
      groups.push_back(RevealGroup{std::move(*parent), {}});
      // push_back may have moved the vector's storage, so the iterator is taken anew.
      group = std::prev(groups.end());
    }
    group->items.push_back(std::move(path));
  }
  return groups;
}

namespace detail {

std::string strip_extended_length_prefix(std::string_view path) {
  constexpr std::string_view prefix = "\\\\?\\";
  if (!path.starts_with(prefix)) return std::string(path);
  const std::string_view rest = path.substr(prefix.size());
  // Needs a full "C:\" start; "\\?\UNC\server\share" has no colon in second place and comes back
  // unchanged.
  if (rest.size() < 3 || !is_drive_letter(rest[0]) || rest[1] != ':' || rest[2] != '\\') return std::string(path);
  std::string_view names = rest.substr(3);
  while (!names.empty()) {
    const auto end = names.find('\\');
    // For the last name end is npos, and substr takes all that remains.
    if (!is_ordinary_name(names.substr(0, end))) return std::string(path);
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
    if (names.empty()) return std::string(path);  // a trailing separator ends with an empty name
  }
  return std::string(rest);
}

}  // namespace detail
}  // namespace quillbox::opener
