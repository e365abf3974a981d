// SPDX-License-Identifier: MIT
#pragma once
// What the pages and servers of the end-to-end tests leave in files for the test to read.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quillbox::e2e {

// The whole file, or nothing when it cannot be opened (not written yet).
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillbox::e2e
