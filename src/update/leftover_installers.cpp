// SPDX-License-Identifier: MIT
#include "update/leftover_installers.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "base/utf8.hpp"

namespace quillbox::update {
namespace {

constexpr std::string_view folder_marker = "-updater-";
constexpr std::size_t random_length = 6;

bool is_random_character(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_link_here(const std::filesystem::path& path, const LinkCheck& is_link) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  // What cannot be looked at is left alone, like a link.
  if (ec || status.type() == std::filesystem::file_type::symlink) return true;
  return is_link && is_link(path);
}

struct Leftover {
  std::filesystem::path folder;
  std::optional<std::filesystem::path> installer;
};

// The folder's installer, or nullopt as the value when it is empty; nullopt overall when it holds
// anything else, or cannot be listed.
std::optional<std::optional<std::filesystem::path>> only_installer(const std::filesystem::path& folder,
                                                                   const std::string& stem, const LinkCheck& is_link) {
  const std::string msi = stem + "-installer.msi";
  const std::string exe = stem + "-installer.exe";
  std::optional<std::filesystem::path> installer;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return std::nullopt;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = base::path_utf8(it->path().filename());
    if (installer || (name != msi && name != exe)) return std::nullopt;
    if (is_link_here(it->path(), is_link)) return std::nullopt;
    std::error_code status_error;
    const auto status = std::filesystem::symlink_status(it->path(), status_error);
    if (status_error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    installer = it->path();
  }
  // A listing that broke off part-way says nothing about the rest of the folder.
  if (ec) return std::nullopt;
  return installer;
}

std::vector<Leftover> find_leftovers(const std::filesystem::path& temp_dir, std::string_view product,
                                     const base::SemVer& running, const LinkCheck& is_link) {
  std::vector<Leftover> found;
  std::error_code ec;
  std::filesystem::directory_iterator entries(temp_dir, ec);
  if (ec) return found;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path folder = it->path();
    const std::string name = base::path_utf8(folder.filename());
    const auto version = leftover_folder_version(name, product);
    if (!version || *version > running) continue;
    if (is_link_here(folder, is_link)) continue;
    std::error_code status_error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, status_error)) || status_error) continue;
    const std::string stem = name.substr(0, name.size() - folder_marker.size() - random_length);
    auto installer = only_installer(folder, stem, is_link);
    if (!installer) continue;
    found.push_back({folder, std::move(*installer)});
  }
  return found;
}

}  // namespace

std::optional<base::SemVer> leftover_folder_version(std::string_view name, std::string_view product) {
  if (product.empty()) return std::nullopt;
  const std::size_t tail = folder_marker.size() + random_length;
  // The product, "-", at least one character of version, then the marker and the random part.
  if (name.size() < product.size() + 2 + tail) return std::nullopt;
  if (name.substr(0, product.size()) != product || name[product.size()] != '-') return std::nullopt;
  const std::string_view random = name.substr(name.size() - random_length);
  for (char c : random) {
    if (!is_random_character(c)) return std::nullopt;
  }
  if (name.substr(name.size() - tail, folder_marker.size()) != folder_marker) return std::nullopt;
  const std::string_view version_text = name.substr(product.size() + 1, name.size() - tail - product.size() - 1);
  auto version = base::SemVer::parse(version_text);
  // Only the form the program writes: another spelling of a version is not its folder.
  if (!version || version->to_string() != version_text) return std::nullopt;
  return std::move(*version);
}

std::vector<std::filesystem::path> leftover_installer_folders(const std::filesystem::path& temp_dir,
                                                              std::string_view product, const base::SemVer& running,
                                                              const LinkCheck& is_link) {
  std::vector<std::filesystem::path> folders;
  for (auto& leftover : find_leftovers(temp_dir, product, running, is_link))
    folders.push_back(std::move(leftover.folder));
  return folders;
}

std::vector<std::filesystem::path> remove_leftover_installers(const std::filesystem::path& temp_dir,
                                                              std::string_view product, const base::SemVer& running,
                                                              const LinkCheck& is_link) {
  std::vector<std::filesystem::path> removed;
  for (auto& leftover : find_leftovers(temp_dir, product, running, is_link)) {
    std::error_code ec;
    // An installer still open without delete sharing fails here and keeps its folder.
    if (leftover.installer && !std::filesystem::remove(*leftover.installer, ec)) continue;
    // Not remove_all: whatever appeared since the folder was looked at keeps it in place.
    if (!std::filesystem::remove(leftover.folder, ec)) continue;
    removed.push_back(std::move(leftover.folder));
  }
  return removed;
}

}  // namespace quillbox::update
