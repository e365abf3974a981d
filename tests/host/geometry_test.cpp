// SPDX-License-Identifier: MIT
#include "host/geometry.hpp"

#include <gtest/gtest.h>

namespace quillbox::host {
namespace {

struct CentringCase {
  const char* name;
  PhysicalRect area;
  PhysicalSize window;
  PhysicalPosition expected;
};

// Each axis is half the leftover space plus the origin of the area. For the second monitor, x is
// 1920 + (2560 - 1280) / 2 = 2560. A negative odd leftover shows the truncation: (1040 - 1261) / 2
// = -110.5 gives -110, where rounding down would give -111.
TEST(CentredPosition, TruncatesTowardsZeroAndNeverClamps) {
  const CentringCase cases[] = {
      {"fits exactly", {{0, 0}, {1920, 1080}}, {1280, 820}, {320, 130}},
      {"odd leftover truncates", {{0, 0}, {1920, 1040}}, {1296, 851}, {312, 94}},
      {"larger than the area goes negative", {{0, 0}, {1920, 1040}}, {1936, 1261}, {-8, -110}},
      {"work area offset by a panel", {{0, 30}, {1280, 740}}, {1024, 700}, {128, 50}},
      {"second monitor", {{1920, 0}, {2560, 1440}}, {1280, 820}, {2560, 310}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(centred_position(c.area, c.window), c.expected);
  }
}

TEST(ToPhysical, RoundsToNearest) {
  EXPECT_EQ(to_physical(1280, 1.0), 1280);
  EXPECT_EQ(to_physical(1280, 1.5), 1920);
  EXPECT_EQ(to_physical(1024, 1.25), 1280);
  EXPECT_EQ(to_physical(700, 1.25), 875);
  // This is the one row with a fraction; the half goes up.
  EXPECT_EQ(to_physical(333, 1.5), 500);  // 499.5
}

}  // namespace
}  // namespace quillbox::host
