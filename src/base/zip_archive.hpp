// SPDX-License-Identifier: MIT
#pragma once
// Reading a ZIP archive held in memory and extracting it into a folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace quillbox::base {

struct ZipEntry {
  std::string name;        // as stored in the archive, UTF-8
  std::uint64_t size = 0;  // uncompressed bytes
  bool is_directory = false;
};

// An open archive. Borrows the bytes it was opened from: they must outlive the archive.
// Failures carry the archive library's message, or ours for a refused entry name.
// Thread: one thread at a time per object.
class ZipArchive {
 public:
  static result<ZipArchive> open(std::span<const std::byte> data);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  const std::vector<ZipEntry>& entries() const noexcept { return m_entries; }

  // Writes every entry below `target` (which must exist), creating folders as needed and
  // overwriting files of the same name. Every entry name is checked before anything is written:
  // absolute names, drive letters, "..", ":" and Windows device names are refused, with "\" taken
  // as a separator too, so nothing can land outside `target`. Symbolic-link entries are written as
  // plain files.
  result<void> extract_all(const std::filesystem::path& target) const;

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle, std::vector<ZipEntry> entries);

  std::unique_ptr<Handle> m_handle;
  std::vector<ZipEntry> m_entries;
};

// The path below the extraction folder that entry `name` maps to, or an error when the name would
// leave the folder or is not usable as a file name. Thread: any.
result<std::filesystem::path> safe_entry_path(std::string_view name);

}  // namespace quillbox::base
