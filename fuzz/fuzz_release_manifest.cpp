// SPDX-License-Identifier: MIT
// The release manifest reader, fed the way the update client feeds it: the strict JSON reader,
// then ReleaseManifest::from_json, then the package choice for a few target keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.hpp"
#include "update/release_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillbox::update::ReleaseManifest;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = quillbox::base::parse_json_strict(text);
  if (!value) return 0;
  auto manifest = ReleaseManifest::from_json(*value);
  if (!manifest) return 0;

  // The version the manifest announces prints back to text that parses to the same version.
  const std::string version = manifest->version.to_string();
  auto reparsed = quillbox::base::SemVer::parse(version);
  if (!reparsed || *reparsed != manifest->version) __builtin_trap();

  static const std::vector<std::string> candidates = {"linux-x86_64-appimage", "linux-x86_64", "windows-x86_64"};
  static const std::vector<std::string> custom = {"custom"};
  static const std::vector<std::string> none;
  for (bool custom_target : {false, true}) {
    if (auto chosen = manifest->select(candidates, custom_target)) (void)chosen->package.url.href();
    (void)manifest->select(custom, custom_target);
    (void)manifest->select(none, custom_target);
  }
  return 0;
}
