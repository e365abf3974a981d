// SPDX-License-Identifier: MIT
#include "host/window_geometry.hpp"

#include <gtest/gtest.h>

namespace quillbox::host {
namespace {

// The main window: 1280 × 820 inside, at least 1024 × 700.
constexpr LogicalSize main_inner{1280, 820};
const InnerSizeLimits main_limits{1024, 700, std::nullopt, std::nullopt};
// A frame of 8 pixels on each side and 31 above the client area (caption included).
constexpr FrameInsets classic_frame{8, 31, 8, 8};
constexpr PhysicalRect work_area{{0, 0}, {1920, 1040}};

TEST(CentringSize, CountsTheWholeWidthButOnlyTheFrameAboveTheClientArea) {
  EXPECT_EQ(centring_size({1280, 820}, classic_frame), (PhysicalSize{1296, 851}));
  EXPECT_EQ(outer_size({1280, 820}, classic_frame), (PhysicalSize{1296, 859}));
}

struct WindowCentringCase {
  const char* name;
  std::uint32_t dpi;
  bool decorations;
  PhysicalPosition expected;
};

TEST(CentredWindowPosition, PlacesTheMainWindowOnThePrimaryWorkArea) {
  const WindowCentringCase cases[] = {
      // (1920 - 1296) / 2 = 312, (1040 - 851) / 2 = 94.5 truncated.
      {"100 %", 96, true, {312, 94}},
      // 1920 × 1230 inside, 1936 × 1261 for centring: starts left of and above the work area.
      {"150 %", 144, true, {-8, -110}},
      // 1600 × 1025 inside, 1616 × 1056.
      {"125 %", 120, true, {152, -8}},
      {"100 % without decorations", 96, false, {320, 110}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(centred_window_position(work_area, main_inner, main_limits, scale_factor_for_dpi(c.dpi), c.decorations,
                                      classic_frame),
              c.expected);
  }
}

TEST(CentredWindowPosition, UsesTheClampedInnerSize) {
  const InnerSizeLimits limits{std::nullopt, std::nullopt, 1000, 600};
  // 1000 × 600 + frame: (1920 - 1016) / 2, (1040 - 631) / 2.
  EXPECT_EQ(centred_window_position(work_area, main_inner, limits, 1.0, true, classic_frame),
            (PhysicalPosition{452, 204}));
  // A minimum larger than the configured size wins.
  const InnerSizeLimits larger{1600, 900, std::nullopt, std::nullopt};
  EXPECT_EQ(centred_window_position(work_area, main_inner, larger, 1.0, true, classic_frame),
            (PhysicalPosition{152, 54}));
}

TEST(CentredWindowPosition, SurvivesTheRoundTripThroughLogicalPixels) {
  // The computed position is kept in logical pixels and converted back at creation.
  for (const std::uint32_t dpi : {96U, 120U, 144U, 168U, 192U}) {
    SCOPED_TRACE(dpi);
    const double scale = scale_factor_for_dpi(dpi);
    const PhysicalPosition physical =
        centred_window_position(work_area, main_inner, main_limits, scale, true, classic_frame);
    EXPECT_EQ(to_physical(to_logical(physical.x, scale), scale), physical.x);
    EXPECT_EQ(to_physical(to_logical(physical.y, scale), scale), physical.y);
  }
}

struct WorkAreaFitCase {
  const char* name;
  PhysicalRect area;
  std::uint32_t dpi;
  FrameInsets frame;
  PhysicalSize inner;    // physical, after fitting
  PhysicalSize minimum;  // physical, after fitting
  PhysicalPosition position;
};

TEST(FitToWorkArea, TheWholeWindowLiesInsideTheWorkAreaAtEveryScale) {
  constexpr PhysicalRect full_hd{{0, 0}, {1920, 1080}};
  constexpr PhysicalRect below_a_panel{{0, 40}, {1920, 1040}};
  const WorkAreaFitCase cases[] = {
      // Fits: exactly as configured, centred at (312, 94).
      {"100 %", work_area, 96, classic_frame, {1280, 820}, {1024, 700}, {312, 94}},
      // 1920 × 1230 inside does not fit 1904 × 993 (the area less the frame and, for centring,
      // the bottom border once more): the height binds, the width follows the aspect.
      {"150 %", work_area, 144, classic_frame, {1550, 993}, {1452, 993}, {177, 8}},
      {"125 %", work_area, 120, classic_frame, {1550, 993}, {1280, 875}, {177, 8}},
      {"200 %", work_area, 192, classic_frame, {1550, 993}, {1452, 993}, {177, 8}},
      {"200 % without a frame", full_hd, 192, FrameInsets{}, {1685, 1080}, {1579, 1080}, {117, 0}},
      {"150 % below a panel", below_a_panel, 144, classic_frame, {1550, 993}, {1452, 993}, {177, 48}},
      // A tall, narrow area: the width binds, and the minimum is no taller than the window.
      {"100 % on a portrait area", {{0, 0}, {1096, 1900}}, 96, classic_frame, {1080, 691}, {1024, 691}, {0, 589}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double scale = scale_factor_for_dpi(c.dpi);
    const FittedWindowSize fitted = fit_to_work_area(c.area, main_inner, main_limits, scale, c.frame);
    const PhysicalSize inner = to_physical(fitted.inner, scale);
    EXPECT_EQ(inner, c.inner);
    const auto minimum = min_tracking_size(fitted.limits, scale, FrameInsets{});
    ASSERT_TRUE(minimum);
    EXPECT_EQ(*minimum, c.minimum);
    EXPECT_LE(minimum->width, inner.width);
    EXPECT_LE(minimum->height, inner.height);
    const PhysicalPosition position =
        centred_window_position(c.area, fitted.inner, fitted.limits, scale, true, c.frame);
    EXPECT_EQ(position, c.position);
    // The outer rectangle, title bar and bottom border included, inside the area.
    const PhysicalSize outer = outer_size(inner, c.frame);
    EXPECT_GE(position.x, c.area.position.x);
    EXPECT_GE(position.y, c.area.position.y);
    EXPECT_LE(position.x + outer.width, c.area.position.x + c.area.size.width);
    EXPECT_LE(position.y + outer.height, c.area.position.y + c.area.size.height);
  }
}

TEST(FitToWorkArea, LeavesWhatFitsExactlyAsItIsAndKeepsTheAspectOfEachSize) {
  // Fitting sizes come back as the very same values, including an absent maximum.
  const FittedWindowSize fits = fit_to_work_area(work_area, main_inner, main_limits, 1.0, classic_frame);
  EXPECT_EQ(fits.inner.width, 1280);
  EXPECT_EQ(fits.inner.height, 820);
  EXPECT_EQ(fits.limits.min_width, 1024);
  EXPECT_EQ(fits.limits.min_height, 700);
  EXPECT_FALSE(fits.limits.max_width);
  // The configured size is clamped to the limits before it is fitted.
  const InnerSizeLimits larger{1600, 1000, std::nullopt, std::nullopt};
  const FittedWindowSize clamped = fit_to_work_area(work_area, main_inner, larger, 1.0, classic_frame);
  EXPECT_EQ(to_physical(clamped.inner, 1.0), (PhysicalSize{1588, 993}));
  EXPECT_EQ(*min_tracking_size(clamped.limits, 1.0, FrameInsets{}), (PhysicalSize{1588, 993}));
  // A minimum on one axis only is capped on that axis.
  const InnerSizeLimits height_only{std::nullopt, 1200, std::nullopt, std::nullopt};
  const FittedWindowSize capped = fit_to_work_area(work_area, {1000, 600}, height_only, 1.0, classic_frame);
  EXPECT_FALSE(capped.limits.min_width);
  EXPECT_EQ(capped.limits.min_height, 993);
}

TEST(MinTrackingSize, KeepsTheMinimumClientAreaAtTheCurrentScale) {
  // At 125 % the smallest client area is 1280 × 875; the frame comes on top.
  const auto at_125 = min_tracking_size(main_limits, scale_factor_for_dpi(120), classic_frame);
  ASSERT_TRUE(at_125);
  EXPECT_EQ(*at_125, (PhysicalSize{1280 + 16, 875 + 39}));
  // At 150 % the client area stops at 1536 × 1050.
  const auto at_150 = min_tracking_size(main_limits, 1.5, FrameInsets{});
  ASSERT_TRUE(at_150);
  EXPECT_EQ(*at_150, (PhysicalSize{1536, 1050}));
  // One minimum alone leaves the other axis to the frame.
  const auto width_only = min_tracking_size({1024, std::nullopt, std::nullopt, std::nullopt}, 1.0, classic_frame);
  ASSERT_TRUE(width_only);
  EXPECT_EQ(*width_only, (PhysicalSize{1040, 39}));
  EXPECT_FALSE(min_tracking_size(InnerSizeLimits{}, 1.0, classic_frame));
}

TEST(MaxTrackingSize, LimitsOnlyTheConfiguredAxes) {
  EXPECT_FALSE(max_tracking_size(main_limits, 1.0, classic_frame, {3000, 2000}));
  const auto width_only =
      max_tracking_size({std::nullopt, std::nullopt, 1600, std::nullopt}, 1.25, classic_frame, {3000, 2000});
  ASSERT_TRUE(width_only);
  EXPECT_EQ(*width_only, (PhysicalSize{2016, 2000}));
}

TEST(RescaleInnerSize, KeepsTheLogicalSize) {
  EXPECT_EQ(rescale_inner_size({1280, 820}, 1.0, 1.5), (PhysicalSize{1920, 1230}));
  EXPECT_EQ(rescale_inner_size({1920, 1230}, 1.5, 1.0), (PhysicalSize{1280, 820}));
  EXPECT_EQ(rescale_inner_size({1600, 1025}, 1.25, 1.75), (PhysicalSize{2240, 1435}));
}

}  // namespace
}  // namespace quillbox::host
