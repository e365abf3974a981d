// SPDX-License-Identifier: MIT
#pragma once
// Signing a release package: FILE.sig beside FILE, its trusted comment binding the file's name
// and the release version.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/minisign_keys.hpp"
#include "base/result.hpp"

namespace quillbox::release {

// Packages above the updater's download cap could never be installed; refuse to sign them.
inline constexpr std::uintmax_t max_package_size = std::uintmax_t{1} << 30;

// "timestamp:<unix seconds>\tfile:<name>\tversion:<version>". Fails when the name or version
// holds a tab or line break, or the version is not Semantic Versioning 2.0. Thread: any.
result<std::string> package_trusted_comment(std::int64_t unix_seconds, std::string_view file_name,
                                            std::string_view version);

// Signs `package` (prehashed) and writes the signature file to `package` + ".sig", replacing
// one that is there. Returns the signature file's path. Thread: any.
result<std::filesystem::path> sign_package(const base::MinisignSecretKey& key, const std::filesystem::path& package,
                                           std::string_view version, std::int64_t unix_seconds);

}  // namespace quillbox::release
