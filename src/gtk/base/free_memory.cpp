// SPDX-License-Identifier: MIT
#include "base/free_memory.hpp"

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quillbox::base {

void release_free_memory() {
  // glibc keeps freed memory in each thread's arena until asked.
  (void)malloc_trim(0);
}

namespace {

struct CodeRelease {
  std::span<const std::string_view> names;
  std::uintptr_t page = 0;
  std::size_t released = 0;
};

std::string_view file_name(const char* path) {
  const std::string_view whole = path ? path : "";
  const auto slash = whole.rfind('/');
  return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

// Text relocations write into code pages; such pages are private copies that a release would
// turn back into the unrelocated file contents.
bool has_text_relocations(const dl_phdr_info& info) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info.dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr); entry->d_tag != DT_NULL;
         ++entry) {
      if (entry->d_tag == DT_TEXTREL) return true;
      if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

int release_object_code(dl_phdr_info* info, std::size_t, void* data) {
  auto& release = *static_cast<CodeRelease*>(data);
  const std::string_view name = file_name(info->dlpi_name);
  bool wanted = false;
  for (const std::string_view prefix : release.names) wanted = wanted || (!prefix.empty() && name.starts_with(prefix));
  if (!wanted || has_text_relocations(*info)) return 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    // Code and read-only data (a segment the loader maps without write access; the tables it
    // relocates lie in the writable one).
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    // Whole pages inside the segment only: a page it shares with a neighbour may hold data.
    const std::uintptr_t begin = (info->dlpi_addr + header.p_vaddr + release.page - 1) & ~(release.page - 1);
    const std::uintptr_t end = (info->dlpi_addr + header.p_vaddr + header.p_filesz) & ~(release.page - 1);
    if (end <= begin) continue;
    // For a private file mapping this drops the page-table entries; unwritten pages come back
    // from the file, unchanged, on the next touch.
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0) release.released += end - begin;
  }
  return 0;
}

}  // namespace

std::size_t release_library_code(std::span<const std::string_view> names) {
  CodeRelease release{names, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE))};
  dl_iterate_phdr(release_object_code, &release);
  return release.released;
}

}  // namespace quillbox::base
