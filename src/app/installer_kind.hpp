// SPDX-License-Identifier: MIT
#pragma once
// The installer-kind marker: a 27-byte text in the executable that the packaging step
// patches to record which installer the program was packaged into.
//
// Layout: installer_marker_prefix (19 bytes), "_VAR_", then a three-letter code
// ("DEB", "RPM", "APP", "MSI", "NSS"). Any other code or length reports no installer kind.
// The packaging step finds the 24 bytes of prefix and separator in the image (they occur
// there once, as this marker) and overwrites the three bytes after them.

#include <cstddef>
#include <string>
#include <string_view>

#include "update/update_target.hpp"

namespace quillbox::app {

inline constexpr std::string_view installer_marker_prefix = "__QUILLBOX_BUNDLE__";
inline constexpr std::string_view installer_marker_separator = "_VAR_";
inline constexpr std::size_t installer_marker_size = 27;
static_assert(installer_marker_prefix.size() == 19);
static_assert(installer_marker_prefix.size() + installer_marker_separator.size() + 3 == installer_marker_size);

// The marker as it stands in this executable, read through a volatile object so that a
// patched binary is honoured. Thread: any.
std::string installer_marker();

// The installer kind recorded in this executable; none without one. Thread: any.
update::BundleType installer_kind();

// Reads a marker text; none for another length, prefix or code.
update::BundleType parse_installer_marker(std::string_view marker) noexcept;

}  // namespace quillbox::app
