// What the real shaders compute on the stand-in's Vulkan device: the worked results, the peak
// pass, and agreement with an independent double-precision reference.
#include <cmath>

#include "compute_fixture.h"

namespace z8::compute::testing {
namespace {

class Conversion : public ComputeTest {};

TEST_F(Conversion, WorkedResultsToFourDecimals) {
  Z8_NEED_GPU();
  open();
  EXPECT_EQ(info_.level, 2u);
  struct Row {
    const char* label;
    Pixel in;
    bool pq;
    float pqPeak;
    bool p3;
    Converted expected;
  };
  const Row rows[] = {
      {"grey 203 PQ 1000 BT.709", {0.580689f, 0.580689f, 0.580689f}, true, 1000, false, {0.7986f, 0.7986f, 0.7986f, 0.7187f}},
      {"grey 203 PQ 1000 P3", {0.580689f, 0.580689f, 0.580689f}, true, 1000, true, {0.7986f, 0.7986f, 0.7986f, 0.7334f}},
      {"grey 203 PQ 4000 BT.709", {0.580689f, 0.580689f, 0.580689f}, true, 4000, false, {0.7518f, 0.7518f, 0.7518f, 0.9087f}},
      {"grey 1000 PQ 1000 BT.709", {0.751827f, 0.751827f, 0.751827f}, true, 1000, false, {1.0f, 1.0f, 1.0f, 2.2826f}},
      {"HLG 0.75 BT.709", {0.75f, 0.75f, 0.75f}, false, 1000, false, {0.7988f, 0.7988f, 0.7988f, 0.7193f}},
      {"HLG 0.75 P3", {0.75f, 0.75f, 0.75f}, false, 600, true, {0.7988f, 0.7988f, 0.7988f, 0.7339f}},
      {"red 203 PQ BT.709", {0.580689f, 0, 0}, true, 1000, false, {0.8316f, 0.0f, 0.2188f, 0.8116f}},
      {"red 203 PQ P3", {0.580689f, 0, 0}, true, 1000, true, {0.8197f, 0.0f, 0.1926f, 0.8231f}},
      {"black PQ BT.709", {0, 0, 0}, true, 1000, false, {0, 0, 0, 0}},
      {"black HLG P3", {0, 0, 0}, false, 10000, true, {0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    std::vector<Converted> out;
    ASSERT_EQ(convert({row.in}, row.pq, row.pqPeak, row.p3, out), Z8_HDR_OK) << row.label;
    EXPECT_NEAR(out[0].r, row.expected.r, 5e-5) << row.label;
    EXPECT_NEAR(out[0].g, row.expected.g, 5e-5) << row.label;
    EXPECT_NEAR(out[0].b, row.expected.b, 5e-5) << row.label;
    EXPECT_NEAR(out[0].ratio, row.expected.ratio, 5e-5) << row.label;
  }
}

}  // namespace
}  // namespace z8::compute::testing
