// SPDX-License-Identifier: MIT
#include "opener/path_probe.hpp"

#include <filesystem>
#include <system_error>

#include "opener/reveal_plan.hpp"

namespace quillbox::opener::detail {
namespace {

namespace fs = std::filesystem;

// Makes paths absolute, tests whether they exist and finds their parent folder, reporting file
// system errors as failed results with the system's message and code.
std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

result<std::string> absolute_path(std::string_view path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) return fail(os_error_text(ec));
  // Works on the text alone and follows no symbolic links: "/a/b/../c/" becomes "/a/c/", then the
  // loop drops the last slash. A lone "/" is kept.
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

result<bool> path_exists(const std::string& path) {
  // stat, never open: opening a pipe waits for a writer.
  std::error_code ec;
  const fs::file_status status = fs::status(fs::path(path), ec);
  // Tested before ec, which may be set for a missing path too.
  if (status.type() == fs::file_type::not_found) return false;
  if (ec) return fail(os_error_text(ec));
  if (status.type() != fs::file_type::regular && status.type() != fs::file_type::directory) {
    return fail(std::string(not_local_text));
  }
  return true;
}

std::optional<std::string> parent_folder(const std::string& path) {
  const fs::path p(path);
  // The root "/" and an empty path have no parent to offer.
  if (!p.has_relative_path()) return std::nullopt;
  return p.parent_path().string();
}

// Every text is a path of this machine's file system here; devices and pipes are told apart by
// path_exists, from the entry itself.
bool is_device_or_network_path(std::string_view) { return false; }

bool uses_extended_length_paths() { return false; }

}  // namespace quillbox::opener::detail
