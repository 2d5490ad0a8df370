/*
 * Checks the gain map's arithmetic in three steps: deriving the log2 range and capacity from an
 * image's extreme ratios, coding a ratio to a byte and back, and rebuilding an HDR value from an
 * SDR value and a code. The error bounds follow from 255 steps across the range, so they change
 * with the range a test picks.
 */
#include "z8/colour/gain_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace z8::colour {
namespace {

TEST(GainMap, TakesItsRangeAndCapacityFromTheImage) {
  struct Row {
    const char* label;
    float smallest, largest;
    double minLog2, maxLog2, capacityMin, capacityMax;
  } rows[] = {
      {"highlights", 0.25f, 2.5f, 0.25, 2.5, 0.25, 2.5},
      {"ratio below one somewhere", -0.5f, 1.75f, -0.5, 1.75, 0.0, 1.75},
      {"flat image", 0.7f, 0.7f, 0.7, 0.7 + 1.0 / 256, 0.7, 0.7 + 1.0 / 256},
      {"no headroom at all", -0.25f, -0.25f, -0.25, -0.25 + 1.0 / 256, 0.0, 1.0 / 256},
      {"no pixels seen", INFINITY, -INFINITY, 0.0, 1.0 / 256, 0.0, 1.0 / 256},
  };
  for (const auto& row : rows) {
    // An infinite, inverted range stands for a scan that met no pixels and must give finite
    // values. Equal extremes are widened by 1/256, and negative capacities are raised to 0.
    GainMapValues v = gainMapValuesFor(row.smallest, row.largest);
    EXPECT_NEAR(v.minLog2, row.minLog2, 1e-6) << row.label;
    EXPECT_NEAR(v.maxLog2, row.maxLog2, 1e-6) << row.label;
    EXPECT_NEAR(v.capacityMin, row.capacityMin, 1e-6) << row.label;
    EXPECT_NEAR(v.capacityMax, row.capacityMax, 1e-6) << row.label;
    EXPECT_GT(v.capacityMax, v.capacityMin) << row.label;
    EXPECT_EQ(v.offsetSdr, 1.0 / 64) << row.label;
    EXPECT_EQ(v.gamma, 1.0) << row.label;
  }
}

TEST(GainMap, CodesEveryRatioWithinHalfAStepAndClampsTheRest) {
  GainMapValues v = gainMapValuesFor(-0.5f, 3.0f);
  // The range is 3.5 wide, so a step is 3.5 / 255 and half of one 3.5 / 510, about 0.0069.
  for (float r = -0.5f; r <= 3.0f; r += 0.001f)
    ASSERT_LE(std::abs(gainMapBoost(gainMapCode(r, v), v) - r), 3.5 / 510 + 1e-6) << r;
  EXPECT_EQ(gainMapCode(-7.0f, v), 0);
  EXPECT_EQ(gainMapCode(9.0f, v), 255);
  EXPECT_EQ(gainMapCode(NAN, v), 0);
  // With a gamma the reader's boost of every code codes back to that code.
  v.gamma = 2.2;
  for (int c = 0; c < 256; ++c) ASSERT_EQ(gainMapCode(float(gainMapBoost(uint8_t(c), v)), v), c);
}

TEST(GainMap, RestoresTheHdrValueOfTheRatio) {
  // Ratio log2((h + 1/64) / (s + 1/64)) for an HDR value h over an SDR value s.
  GainMapValues v = gainMapValuesFor(0.0f, 4.0f);
  for (double s : {0.0, 0.1, 0.5, 1.0})
    for (double h : {0.0, 0.3, 2.0, 10.0}) {
      double ratio = std::log2((h + 1.0 / 64) / (s + 1.0 / 64));
      // Ratios outside the range are clamped and cannot be restored: s = 0 with h = 2 gives
      // log2(129), about 7.
      if (ratio < 0 || ratio > 4) continue;
      // For s = 0.5 and h = 2 the ratio is about 1.967, which lands nearest code 125, or 1.961:
      // within 4 / 510.
      double restored = applyGainMap(s, gainMapCode(float(ratio), v), v);
      EXPECT_LE(std::abs(std::log2((restored + 1.0 / 64) / (h + 1.0 / 64))), 4.0 / 510 + 1e-6) << s << " " << h;
    }
}

}  // namespace
}  // namespace z8::colour
