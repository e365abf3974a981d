// SPDX-License-Identifier: MIT
#pragma once
// Which of the system's screens a point or a window is on, for the window service.

#include <optional>
#include <vector>

#include "host/geometry.hpp"
#include "host/monitor_info.hpp"

namespace quillbox::app::services {

// The monitor that holds the point (x, y); nothing when none does. Thread: any.
std::optional<host::MonitorInfo> monitor_containing(const std::vector<host::MonitorInfo>& monitors, double x, double y);

// The monitor that shares the largest area with `window`; when it overlaps none, the one
// nearest to its centre. Nothing without monitors. Thread: any.
std::optional<host::MonitorInfo> monitor_of_window(const std::vector<host::MonitorInfo>& monitors,
                                                   const host::PhysicalRect& window);

}  // namespace quillbox::app::services
