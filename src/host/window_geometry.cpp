// SPDX-License-Identifier: MIT
#include "host/window_geometry.hpp"

#include <algorithm>

namespace quillbox::host {

// Pure arithmetic behind window placement, with nothing kept between calls. Sizes arrive in
// logical pixels, are clamped to the limits, converted by the scale factor and only then combined
// with the frame, which is already physical. Fitting and centring depend on each other: the room
// that fit_to_work_area() reserves assumes that centring_size() leaves out the bottom border, so a
// change to one needs the same change in the other.
LogicalSize clamp_inner_size(LogicalSize size, const InnerSizeLimits& limits) {
  if (limits.max_width) size.width = std::min(size.width, *limits.max_width);
  if (limits.max_height) size.height = std::min(size.height, *limits.max_height);
  // The minimums come after the maximums so that they win a conflict: a maximum of 300 with a
  // minimum of 400 gives 400.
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
  // Clamping has to precede the conversion, because the limits are logical pixels.
  const PhysicalSize physical = to_physical(clamp_inner_size(inner, limits), scale_factor);
  return centred_position(area, decorations ? centring_size(physical, frame) : physical);
}

namespace {

// `size` scaled down by one factor until it fits `room`; unchanged when it fits. The axis that
// binds takes the room exactly, the other is rounded down.
PhysicalSize fit_keeping_aspect(PhysicalSize size, PhysicalSize room) {
  if (size.width <= room.width && size.height <= room.height) return size;
  // A side of zero or less has no ratio to keep, so each axis is capped on its own.
  if (size.width <= 0 || size.height <= 0)
    return {std::min(size.width, room.width), std::min(size.height, room.height)};
  // Products of two pixel counts can overflow 32 bits, so they are formed in 64.
  const std::int64_t width = size.width;
  const std::int64_t height = size.height;
  // Compare room.width / width with room.height / height without dividing.
  if (std::int64_t{room.width} * height <= std::int64_t{room.height} * width) {
    // The width binds: 1600x900 in a room of 1200x800 compares 1080000 with 1280000 and gives
    // 1200x675.
    return {room.width, static_cast<std::int32_t>(height * room.width / width)};
  }
  return {static_cast<std::int32_t>(width * room.height / height), room.height};
}

}  // namespace

FittedWindowSize fit_to_work_area(const PhysicalRect& area, LogicalSize inner, const InnerSizeLimits& limits,
                                  double scale_factor, const FrameInsets& frame) {
  FittedWindowSize fitted{clamp_inner_size(inner, limits), limits};
  // With an area height of 1000, top 30 and bottom 8, the room is 954. Centring then places 984 at
  // offset 8, and the uncounted border ends exactly at 1000. The floor of 1 keeps the room
  // positive when the frame outgrows the area.
  const PhysicalSize room{std::max(1, area.size.width - frame.left - frame.right),
                          std::max(1, area.size.height - frame.top - 2 * frame.bottom)};
  const auto logical = [scale_factor](std::int32_t physical) { return to_logical(physical, scale_factor); };

  const PhysicalSize wanted = to_physical(fitted.inner, scale_factor);
  const PhysicalSize inner_fit = fit_keeping_aspect(wanted, room);
  // Written back only on a change, so a size that fits keeps its exact logical value instead of
  // one rounded to whole pixels.
  if (inner_fit != wanted) fitted.inner = {logical(inner_fit.width), logical(inner_fit.height)};

  if (limits.min_width || limits.min_height) {
    const PhysicalSize minimum =
        to_physical(LogicalSize{limits.min_width.value_or(0), limits.min_height.value_or(0)}, scale_factor);
    // One absent axis has no aspect to keep: each axis is only capped.
    PhysicalSize minimum_fit =
        limits.min_width && limits.min_height
            ? fit_keeping_aspect(minimum, room)
            : PhysicalSize{std::min(minimum.width, room.width), std::min(minimum.height, room.height)};
    // Each ratio is kept separately, so a minimum can fit the room yet exceed the inner size: in
    // 1000x1000, an inner 2000x1000 becomes 1000x500, and a minimum of 800x800 must drop to
    // 800x500.
    minimum_fit = {std::min(minimum_fit.width, inner_fit.width), std::min(minimum_fit.height, inner_fit.height)};
    // An absent minimum stays absent, and one whose pixels did not change keeps its exact value.
    if (limits.min_width && minimum_fit.width != minimum.width) fitted.limits.min_width = logical(minimum_fit.width);
    if (limits.min_height && minimum_fit.height != minimum.height)
      fitted.limits.min_height = logical(minimum_fit.height);
  }
  return fitted;
}

std::optional<PhysicalSize> min_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame) {
  if (!limits.min_width && !limits.min_height) return std::nullopt;
  const LogicalSize minimum{limits.min_width.value_or(0), limits.min_height.value_or(0)};
  // An absent axis contributes only its frame borders. Unlike centring, this counts the bottom
  // border too.
  return outer_size(to_physical(minimum, scale_factor), frame);
}

std::optional<PhysicalSize> max_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame, PhysicalSize system_max) {
  if (!limits.max_width && !limits.max_height) return std::nullopt;
  // Starting from the system's maximum leaves an axis without a limit as the system set it.
  PhysicalSize result = system_max;
  if (limits.max_width) result.width = to_physical(*limits.max_width, scale_factor) + frame.left + frame.right;
  if (limits.max_height) result.height = to_physical(*limits.max_height, scale_factor) + frame.top + frame.bottom;
  return result;
}

PhysicalSize rescale_inner_size(PhysicalSize inner, double old_scale, double new_scale) {
  // The logical size in between is not rounded: 1200 at 1.5 becomes 800, then 1600 at 2.0.
  // `old_scale` is a divisor and must not be zero.
  return to_physical(LogicalSize{to_logical(inner.width, old_scale), to_logical(inner.height, old_scale)}, new_scale);
}

}  // namespace quillbox::host
