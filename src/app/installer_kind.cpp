// SPDX-License-Identifier: MIT
#include "app/installer_kind.hpp"

#include <initializer_list>

#include "app/build_settings.hpp"

namespace quillbox::app {
namespace detail {

// Not one of the codes: the build reports no installer kind.
constexpr std::string_view none_code = "___";

static_assert(build_settings::installer_kind.empty() || build_settings::installer_kind.size() == 3,
              "the installer-kind build setting is a three-letter code or empty");

struct MarkerText {
  char bytes[installer_marker_size + 1];
};

constexpr MarkerText compose_marker() {
  MarkerText out{};
  std::size_t at = 0;
  const std::string_view code = build_settings::installer_kind.empty() ? none_code : build_settings::installer_kind;
  for (std::string_view part : {installer_marker_prefix, installer_marker_separator, code}) {
    for (char c : part) out.bytes[at++] = c;
  }
  out.bytes[at] = '\0';
  return out;
}

// External linkage and volatile reads keep the bytes in the image as one contiguous text that
// the packaging step can find and overwrite; the optimiser may not fold them into constants.
extern volatile const MarkerText quillbox_installer_marker;
volatile const MarkerText quillbox_installer_marker = compose_marker();

}  // namespace detail

std::string installer_marker() {
  std::string text;
  text.reserve(installer_marker_size);
  for (std::size_t i = 0; i < installer_marker_size; ++i) {
    const char c = detail::quillbox_installer_marker.bytes[i];
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

update::BundleType installer_kind() { return parse_installer_marker(installer_marker()); }

update::BundleType parse_installer_marker(std::string_view marker) noexcept {
  if (marker.size() != installer_marker_size) return update::BundleType::none;
  if (!marker.starts_with(installer_marker_prefix)) return update::BundleType::none;
  marker.remove_prefix(installer_marker_prefix.size());
  if (!marker.starts_with(installer_marker_separator)) return update::BundleType::none;
  marker.remove_prefix(installer_marker_separator.size());
  return update::bundle_type_from_code(marker);
}

}  // namespace quillbox::app
