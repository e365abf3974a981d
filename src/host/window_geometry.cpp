// SPDX-License-Identifier: MIT
#include "host/window_geometry.hpp"

#include <algorithm>

namespace quillbox::host {

// Limits and requested sizes arrive in logical pixels, frames in physical ones, so each
// calculation clamps or picks a limit first, converts by the scale factor next and adds the frame
// last. The functions keep no state and build on each other: centring uses the clamp, and the
// minimum tracking size uses outer_size.
LogicalSize clamp_inner_size(LogicalSize size, const InnerSizeLimits& limits) {
  if (limits.max_width) size.width = std::min(size.width, *limits.max_width);
  if (limits.max_height) size.height = std::min(size.height, *limits.max_height);
  // Minimums come after maximums so that they win: width 450 with maximum 400 and minimum 500
  // becomes 400, then 500.
  if (limits.min_width) size.width = std::max(size.width, *limits.min_width);
  if (limits.min_height) size.height = std::max(size.height, *limits.min_height);
  return size;
}

PhysicalSize outer_size(PhysicalSize inner, const FrameInsets& frame) {
  return {inner.width + frame.left + frame.right, inner.height + frame.top + frame.bottom};
}

PhysicalSize centring_size(PhysicalSize inner, const FrameInsets& frame) {
  return {inner.width + frame.left + frame.right, inner.height + frame.top};
}

PhysicalPosition centred_window_position(const PhysicalRect& area, LogicalSize inner, const InnerSizeLimits& limits,
                                         double scale_factor, bool decorations, const FrameInsets& frame) {
  const PhysicalSize physical = to_physical(clamp_inner_size(inner, limits), scale_factor);
  return centred_position(area, decorations ? centring_size(physical, frame) : physical);
}

std::optional<PhysicalSize> min_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame) {
  if (!limits.min_width && !limits.min_height) return std::nullopt;
  // With only a minimum width of 400, scale 1.5 and 8-pixel side borders, the width is 600 + 16 =
  // 616 and the height just the frame's.
  const LogicalSize minimum{limits.min_width.value_or(0), limits.min_height.value_or(0)};
  return outer_size(to_physical(minimum, scale_factor), frame);
}

std::optional<PhysicalSize> max_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame, PhysicalSize system_max) {
  if (!limits.max_width && !limits.max_height) return std::nullopt;
  // Already an outer size, so an axis without a maximum gets no frame added.
  PhysicalSize result = system_max;
  if (limits.max_width) result.width = to_physical(*limits.max_width, scale_factor) + frame.left + frame.right;
  if (limits.max_height) result.height = to_physical(*limits.max_height, scale_factor) + frame.top + frame.bottom;
  return result;
}

PhysicalSize rescale_inner_size(PhysicalSize inner, double old_scale, double new_scale) {
  // The logical size stays a double in between, so fractions survive until the final conversion;
  // 150 at 1.5 is 100, which gives 200 at 2.0. old_scale must not be zero.
  return to_physical(LogicalSize{to_logical(inner.width, old_scale), to_logical(inner.height, old_scale)}, new_scale);
}

}  // namespace quillbox::host
