// SPDX-License-Identifier: MIT
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "update/leftover_installers.hpp"

namespace quillbox::update {
namespace {

// std::filesystem here sees through junctions and symbolic links alike: the attributes tell.
bool is_reparse_point(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

void remove_own_leftover_installers(std::string_view product, const base::SemVer& running) {
  std::error_code ec;
  const auto temp_dir = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  // What could not be removed (msiexec may still have the package open) waits for the next start.
  (void)remove_leftover_installers(temp_dir, product, running, &is_reparse_point);
}

}  // namespace quillbox::update
