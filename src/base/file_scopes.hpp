// SPDX-License-Identifier: MIT
#pragma once
// The files and folders the user has handed to the program by dropping them on a window. A
// file admits itself, a folder everything below it. Nothing here touches the file system:
// paths are compared after lexical normalisation, and callers that then open a file resolve
// links themselves and check again (see admitting_roots).

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillbox::base {

// `path` made absolute against the working directory and lexically normalised, without a
// trailing separator. Thread: any.
std::filesystem::path normal_absolute(const std::filesystem::path& path);

// True when `path` is `root` or lies below it, comparing whole names. Both lexically normal
// and absolute. Thread: any.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// A UTF-8 path text as a path, on every system.
std::filesystem::path utf8_path(std::string_view text);

class FileScopes {
 public:
  // Beyond this, the earliest admissions are forgotten first.
  static constexpr std::size_t max_entries = 4096;

  // Admits absolute UTF-8 paths. Relative, empty, device and network paths are ignored: they
  // could never be read anyway. Thread: any.
  void admit(std::span<const std::string> paths);

  // The admitted entries that `path` (normal and absolute) is or lies within. Thread: any.
  std::vector<std::filesystem::path> admitting_roots(const std::filesystem::path& path) const;

 private:
  mutable std::mutex m_mutex;
  std::set<std::filesystem::path> m_entries;
  std::deque<std::filesystem::path> m_order;  // oldest first
};

}  // namespace quillbox::base
