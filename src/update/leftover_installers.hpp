// SPDX-License-Identifier: MIT
#pragma once
// The folders that finished hand-offs leave in the temporary folder. The program ends the moment
// it has started the installer, and an MSI package cannot remove itself while msiexec runs, so a
// later start of the program removes them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/semver.hpp"

namespace quillbox::update {

// The version in a hand-off folder's name: `name` is exactly <product>-<version>-updater- and 6
// characters of A-Z, a-z, 0-9, with <version> a Semantic Version written as it prints. Thread: any.
std::optional<base::SemVer> leftover_folder_version(std::string_view name, std::string_view product);

// Whether a path is a link of any kind (a symbolic link, a junction): such a path is never
// entered nor removed. The check of std::filesystem is always made; this one is made besides it.
using LinkCheck = std::function<bool(const std::filesystem::path&)>;

// The folders directly inside `temp_dir` that a finished hand-off of `product` left: named as
// above, of a version not newer than `running` (a newer one's installer has not finished: it is
// the one being handed off, or still to run), not a link, holding nothing but the regular file
// <product>-<version>-installer.msi or .exe, or nothing at all. Thread: any.
std::vector<std::filesystem::path> leftover_installer_folders(const std::filesystem::path& temp_dir,
                                                              std::string_view product, const base::SemVer& running,
                                                              const LinkCheck& is_link = {});

// Removes each folder leftover_installer_folders() names: its installer file, then the folder,
// which must be empty by then (nothing is removed recursively). A file still in use, or a folder
// that changed meanwhile, stays for a later start. Returns the folders removed. Thread: any.
std::vector<std::filesystem::path> remove_leftover_installers(const std::filesystem::path& temp_dir,
                                                              std::string_view product, const base::SemVer& running,
                                                              const LinkCheck& is_link = {});

// The back end's call: on Windows, remove_leftover_installers() in the system's temporary folder,
// with junctions and other reparse points counted as links; elsewhere no installer is ever handed
// over and it does nothing. Never fails visibly. Thread: any (a worker task; it touches the disk).
void remove_own_leftover_installers(std::string_view product, const base::SemVer& running);

}  // namespace quillbox::update
