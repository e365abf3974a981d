// SPDX-License-Identifier: MIT
#pragma once
// The release manifest that the update server serves as latest.json, in its static form (one
// entry per target key) or its dynamic form (one package at the top level).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace quillbox::release {

struct PackageEntry {
  std::string target_key;  // static form only: "windows-x86_64-nsis", "linux-x86_64", ...
  std::string url;
  std::filesystem::path signature_file;  // the .sig written by sign_package
};

struct ManifestInput {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339; written in canonical form
  std::vector<PackageEntry> platforms;  // static form
  std::optional<PackageEntry> package;  // dynamic form; exclusive with platforms
};

// Checks every input (version, date, target keys, URLs, that each signature file is a minisign
// signature whose signed version, when it names one, is this release's) and returns the JSON
// text. Each "signature" is the base64 of the signature file's text. Thread: any.
result<std::string> write_manifest(const ManifestInput& input);

}  // namespace quillbox::release
