// SPDX-License-Identifier: MIT
#include "base/file_scopes.hpp"

#include "base/utf8.hpp"

#include <system_error>

#include "base/local_path.hpp"

namespace quillbox::base {

namespace fs = std::filesystem;

// Keeps a bounded set of admitted paths and finds which of them equal or contain a given path.
// admit normalises through normal_absolute before storing, so different spellings of one path meet
// in one entry. m_entries answers membership and m_order holds arrival order for eviction; both
// change under the same lock and must list the same paths.
fs::path normal_absolute(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path normal = absolute.lexically_normal();
  // "/a/b/" ends with an empty name; "/" itself must stay.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

bool is_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last name of a root like "C:\"
    // With root "/a/b", the path "/a/bc" fails at "bc" and the path "/a" fails by running out of
    // names.
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

void FileScopes::admit(std::span<const std::string> paths) {
  std::vector<fs::path> admitted;
  for (const std::string& text : paths) {
    if (text.empty() || text.find('\0') != std::string::npos || is_device_or_network_path(text)) continue;
    const fs::path path = utf8_path(text);
    if (!path.is_absolute()) continue;
    admitted.push_back(normal_absolute(path));
  }
  std::lock_guard lock(m_mutex);
  for (auto& path : admitted) {
    // A path admitted again keeps its old place in the queue, so eviction below removes each entry
    // exactly once.
    if (m_entries.insert(path).second) m_order.push_back(std::move(path));
  }
  while (m_order.size() > max_entries) {
    m_entries.erase(m_order.front());
    m_order.pop_front();
  }
}

std::vector<fs::path> FileScopes::admitting_roots(const fs::path& path) const {
  // Each leading part of the path, from the root down, is a candidate entry.
  std::vector<fs::path> prefixes;
  fs::path prefix;
  // "/a/b" yields "/", "/a" and "/a/b", so the roots come back shortest first.
  for (const auto& name : path) {
    prefix /= name;
    prefixes.push_back(prefix);
  }
  std::vector<fs::path> roots;
  std::lock_guard lock(m_mutex);
  for (auto& candidate : prefixes) {
    if (m_entries.contains(candidate)) roots.push_back(std::move(candidate));
  }
  return roots;
}

}  // namespace quillbox::base
