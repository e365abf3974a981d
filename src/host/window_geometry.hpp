// SPDX-License-Identifier: MIT
#pragma once
// The arithmetic of native window placement: the frame around the client area, the size used
// for centring, the minimum tracking size, and logical/physical conversions by a DPI.

#include <cstdint>
#include <optional>

#include "host/geometry.hpp"

namespace quillbox::host {

// DPI at a scale factor of 1.
inline constexpr std::uint32_t base_dpi = 96;

// Scale factor of a DPI: the DPI divided by 96.
inline double scale_factor_for_dpi(std::uint32_t dpi) { return static_cast<double>(dpi) / base_dpi; }

// Physical pixels to logical pixels (no rounding).
inline double to_logical(std::int32_t physical, double scale_factor) { return physical / scale_factor; }

struct LogicalSize {
  double width = 0;
  double height = 0;
};

inline PhysicalSize to_physical(LogicalSize size, double scale_factor) {
  return {to_physical(size.width, scale_factor), to_physical(size.height, scale_factor)};
}

// Limits of the inner size in logical pixels; each may be absent.
struct InnerSizeLimits {
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
};

// The inner size kept within the limits (a minimum wins over a smaller maximum).
LogicalSize clamp_inner_size(LogicalSize size, const InnerSizeLimits& limits);

// How far the window frame reaches beyond the client area on each side, in physical pixels, as
// the system measures it on an empty client rectangle: a rectangle of (-left, -top) to
// (right, bottom).
struct FrameInsets {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FrameInsets&, const FrameInsets&) = default;
};

// Outer size of a window with the given client size and frame.
PhysicalSize outer_size(PhysicalSize inner, const FrameInsets& frame);

// The size that centring places: the inner size widened by the whole frame but heightened only by
// the frame above the client area (the bottom border is not counted, so a centred window sits
// that many pixels lower than its outer rectangle alone would put it).
PhysicalSize centring_size(PhysicalSize inner, const FrameInsets& frame);

// Top-left corner of a window centred in `area` (a monitor's work area), all physical pixels:
// the inner size clamped to `limits`, converted with `scale_factor`, enlarged as centring_size()
// does when the window has decorations, then centred with truncating division. Not clamped to
// the area.
PhysicalPosition centred_window_position(const PhysicalRect& area, LogicalSize inner, const InnerSizeLimits& limits,
                                         double scale_factor, bool decorations, const FrameInsets& frame);

// A window's inner size and limits as they are applied on one work area.
struct FittedWindowSize {
  LogicalSize inner;
  InnerSizeLimits limits;
};

// The inner size (clamped to `limits`) and the minimum inner size, each made just small enough,
// keeping its own aspect ratio, that the whole window, frame included, fits in `area` when
// centred as centred_window_position() centres it: the width leaves room for the side borders,
// the height for the frame above and twice the bottom border (centring counts only the frame
// above, so a centred window sits half of the rest lower). Sizes that fit are left exactly as
// they are; a minimum never ends up larger than the fitted inner size. All pixels of `area`
// and `frame` are physical.
FittedWindowSize fit_to_work_area(const PhysicalRect& area, LogicalSize inner, const InnerSizeLimits& limits,
                                  double scale_factor, const FrameInsets& frame);

// The smallest outer size the system may give the window so that its client area stays at least
// the minimum inner size at `scale_factor`; an absent minimum counts as 0. Empty when neither
// minimum is set.
std::optional<PhysicalSize> min_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame);

// The largest outer size, likewise; empty when neither maximum is set. An absent maximum on one
// axis is left to `system_max` on that axis.
std::optional<PhysicalSize> max_tracking_size(const InnerSizeLimits& limits, double scale_factor,
                                              const FrameInsets& frame, PhysicalSize system_max);

// The inner size in physical pixels after a change of scale factor that keeps the logical
// inner size: `inner` at `old_scale` re-expressed at `new_scale`.
PhysicalSize rescale_inner_size(PhysicalSize inner, double old_scale, double new_scale);

}  // namespace quillbox::host
