// SPDX-License-Identifier: MIT
#include "opener/path_probe.hpp"

#include <filesystem>
#include <system_error>

namespace quillbox::opener::detail {
namespace {

namespace fs = std::filesystem;

// Answers the reveal plan's path questions through std::filesystem's error-code overloads, so
// failures come back as result texts with the error number.
std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

result<std::string> absolute_path(std::string_view path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) return fail(os_error_text(ec));
  // Normalising keeps a trailing slash, and the parent of "/a/b/" would then be "/a/b" itself; the
  // loop strips it but leaves "/" alone.
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

result<bool> path_exists(const std::string& path) {
  std::error_code ec;
  const bool exists = fs::exists(fs::path(path), ec);
  if (ec) return fail(os_error_text(ec));
  return exists;
}

std::optional<std::string> parent_folder(const std::string& path) {
  const fs::path p(path);
  // "/" has no relative part and so no parent; "/a" yields "/".
  if (!p.has_relative_path()) return std::nullopt;
  return p.parent_path().string();
}

bool uses_extended_length_paths() { return false; }

}  // namespace quillbox::opener::detail
