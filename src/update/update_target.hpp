// SPDX-License-Identifier: MIT
#pragma once
// The words that name this build to the update server: operating system, architecture and
// installer kind, and the target keys looked up in a release manifest.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::update {

// How this build was packaged, recorded when the program is packaged.
enum class BundleType { none, deb, rpm, appimage, msi, nsis };

// The three-letter installer-kind code of the build settings ("DEB", "RPM", "APP", "MSI",
// "NSS"); anything else (including empty) means none.
BundleType bundle_type_from_code(std::string_view code) noexcept;

// "deb", "rpm", "appimage", "msi", "nsis"; "unknown" for none (as sent in URL variables).
std::string_view bundle_type_word(BundleType type) noexcept;

// The running build's words: "windows"/"linux" (the back end's) and "x86_64"/"x86"/"aarch64"/
// "arm". The architecture's is empty when it has no word.
std::string_view current_os_word() noexcept;
std::string_view current_arch_word() noexcept;

// The keys to look up in a static manifest, most specific first. With a custom target that key
// alone; otherwise os-arch-installer (when the build has an installer kind), then os-arch.
std::vector<std::string> target_candidates(std::string_view os_word, std::string_view arch_word, BundleType bundle,
                                           const std::optional<std::string>& custom_target);

}  // namespace quillbox::update
