// SPDX-License-Identifier: MIT
// The ZIP reader: open an archive from memory, list it, and extract it into a scratch folder that
// is emptied after every input. Every name the reader accepts must map below the folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "base/zip_archive.hpp"

namespace {

namespace fs = std::filesystem;

// The scratch folder of this process; removed again when the fuzzer exits.
class ScratchFolder {
 public:
  ScratchFolder() {
    m_path = fs::temp_directory_path() / ("quillbox-fuzz-zip-" + std::to_string(::getpid()));
    fs::create_directories(m_path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return m_path; }

  void empty() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(m_path, ignored)) fs::remove_all(entry.path(), ignored);
  }

 private:
  fs::path m_path;
};

bool stays_below(const fs::path& relative) {
  if (relative.empty() || relative.has_root_path()) return false;
  for (const auto& part : relative) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillbox::base;
  static const ScratchFolder scratch;

  auto archive = ZipArchive::open(std::as_bytes(std::span(data, size)));
  if (!archive) return 0;
  std::uint64_t total = 0;
  for (const ZipEntry& entry : archive->entries()) {
    total += entry.size;
    if (auto path = safe_entry_path(entry.name); path && !stays_below(*path)) __builtin_trap();
  }
  // Deflate expands about 1000:1; keep a hostile size table from filling the disk.
  if (total > (std::uint64_t{64} << 20)) return 0;
  (void)archive->extract_all(scratch.path());
  scratch.empty();
  return 0;
}
