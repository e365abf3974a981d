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
  const auto width_only = max_tracking_size({std::nullopt, std::nullopt, 1600, std::nullopt}, 1.25, classic_frame,
                                            {3000, 2000});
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
