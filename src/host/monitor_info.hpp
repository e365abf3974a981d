// SPDX-License-Identifier: MIT
#pragma once
// One of the system's screens, in physical pixels of the desktop.

#include <optional>
#include <string>

#include "host/geometry.hpp"

namespace quillbox::host {

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalRect bounds;
  PhysicalRect work_area;
  double scale_factor = 1.0;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

}  // namespace quillbox::host
