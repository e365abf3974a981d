// SPDX-License-Identifier: MIT
#include "app/services/monitor_choice.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillbox::app::services {
namespace {

// Picks a screen from a list by comparing coordinates, and returns a copy of the chosen entry or
// nothing. A point goes to the first monitor whose bounds hold it; a window goes to the one
// sharing the most area, then to the one with the nearest centre. This helper measures the shared
// length on one axis. It stops at 0 so that gaps on both axes cannot multiply into a positive
// area.
std::int64_t overlap(std::int64_t a_start, std::int64_t a_length, std::int64_t b_start, std::int64_t b_length) {
  return std::max<std::int64_t>(0, std::min(a_start + a_length, b_start + b_length) - std::max(a_start, b_start));
}

}  // namespace

std::optional<host::MonitorInfo> monitor_containing(const std::vector<host::MonitorInfo>& monitors, double x,
                                                    double y) {
  for (const host::MonitorInfo& monitor : monitors) {
    const host::PhysicalRect& r = monitor.bounds;
    // The far edges are excluded, so of two 1920-wide monitors side by side, x = 1920 belongs to
    // the right one alone.
    if (x >= r.position.x && x < static_cast<double>(r.position.x) + r.size.width && y >= r.position.y &&
        y < static_cast<double>(r.position.y) + r.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

std::optional<host::MonitorInfo> monitor_of_window(const std::vector<host::MonitorInfo>& monitors,
                                                   const host::PhysicalRect& window) {
  const host::MonitorInfo* best = nullptr;
  std::int64_t best_area = 0;
  for (const host::MonitorInfo& monitor : monitors) {
    const host::PhysicalRect& r = monitor.bounds;
    const std::int64_t area = overlap(window.position.x, window.size.width, r.position.x, r.size.width) *
                              overlap(window.position.y, window.size.height, r.position.y, r.size.height);
    // Strictly greater, so a tie keeps the earlier monitor and an area of 0 leaves `best` null for
    // the fallback below.
    if (area > best_area) {
      best = &monitor;
      best_area = area;
    }
  }
  if (best) return *best;
  // Off every screen: the nearest monitor, by the distance of the centres.
  const double cx = window.position.x + window.size.width / 2.0;
  const double cy = window.position.y + window.size.height / 2.0;
  double best_distance = std::numeric_limits<double>::max();
  for (const host::MonitorInfo& monitor : monitors) {
    const host::PhysicalRect& r = monitor.bounds;
    const double dx = r.position.x + r.size.width / 2.0 - cx;
    const double dy = r.position.y + r.size.height / 2.0 - cy;
    // Squared distances order the same way as distances, so no root is taken.
    if (dx * dx + dy * dy < best_distance) {
      best_distance = dx * dx + dy * dy;
      best = &monitor;
    }
  }
  if (best) return *best;
  return std::nullopt;
}

}  // namespace quillbox::app::services
