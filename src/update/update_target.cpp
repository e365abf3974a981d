// SPDX-License-Identifier: MIT
#include "update/update_target.hpp"

namespace quillbox::update {

// Picks the words that name a build and joins them into manifest keys. The preprocessor chooses
// the system and architecture words, so they describe the compiled binary and not the machine: a
// 32-bit x86 build on 64-bit Windows still says "x86". target_candidates works only on the words
// it is handed and doesn't ask the current_* functions itself.
BundleType bundle_type_from_code(std::string_view code) noexcept {
  if (code == "DEB") return BundleType::deb;
  if (code == "RPM") return BundleType::rpm;
  if (code == "APP") return BundleType::appimage;
  if (code == "MSI") return BundleType::msi;
  if (code == "NSS") return BundleType::nsis;
  return BundleType::none;
}

std::string_view bundle_type_word(BundleType type) noexcept {
  switch (type) {
    case BundleType::deb: return "deb";
    case BundleType::rpm: return "rpm";
    case BundleType::appimage: return "appimage";
    case BundleType::msi: return "msi";
    case BundleType::nsis: return "nsis";
    case BundleType::none: break;
  }
  return "unknown";
}

std::string_view current_arch_word() noexcept {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__arm__) || defined(_M_ARM)
  return "arm";
#else
  return {};
#endif
}

std::vector<std::string> target_candidates(std::string_view os_word, std::string_view arch_word, BundleType bundle,
                                           const std::optional<std::string>& custom_target) {
  // A custom target is used exactly as given, with no architecture or installer suffix and no
  // fallback key.
  if (custom_target) return {*custom_target};
  std::string base_key = std::string(os_word) + "-" + std::string(arch_word);
  std::vector<std::string> keys;
  // "linux", "x86_64" and deb give "linux-x86_64-deb", then "linux-x86_64"; with none, just the
  // latter.
  if (bundle != BundleType::none) keys.push_back(base_key + "-" + std::string(bundle_type_word(bundle)));
  keys.push_back(std::move(base_key));
  return keys;
}

}  // namespace quillbox::update
