// What the real shaders compute on the stand-in's Vulkan device: the worked results, the peak
// pass, and agreement with an independent double-precision reference.
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "compute_fixture.h"
#include "reference_conversion.h"

namespace z8::compute::testing {
namespace {

class Conversion : public ComputeTest {};

// Expected values are rounded to four decimals, so the tolerance is half a unit of the last one,
// 0.00005.
TEST_F(Conversion, WorkedResultsToFourDecimals) {
  Z8_NEED_GPU();
  open();
  // Level 2 means that both shaders were created, which the mixed rows below need.
  EXPECT_EQ(info_.level, 2u);
  // The HLG rows still carry a pqPeak between 600 and 10000, because dispatch checks that range
  // whatever the transfer.
  struct Row {
    const char* label;
    Pixel in;
    bool pq;
    float pqPeak;
    bool p3;
    Converted expected;
  };
  const Row rows[] = {
      {"grey 203 PQ 1000 BT.709",
       {0.580689f, 0.580689f, 0.580689f},
       true,
       1000,
       false,
       {0.7986f, 0.7986f, 0.7986f, 0.7187f}},
      {"grey 203 PQ 1000 P3",
       {0.580689f, 0.580689f, 0.580689f},
       true,
       1000,
       true,
       {0.7986f, 0.7986f, 0.7986f, 0.7334f}},
      {"grey 203 PQ 4000 BT.709",
       {0.580689f, 0.580689f, 0.580689f},
       true,
       4000,
       false,
       {0.7518f, 0.7518f, 0.7518f, 0.9087f}},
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

TEST_F(Conversion, PeakPassGivesTheLargestPqLuminance) {
  Z8_NEED_GPU();
  open();
  struct Row {
    const char* label;
    std::vector<Pixel> pixels;
    float expected;
  };
  // 200 pixels make (200 + 127) / 128 = 2 groups, and index 199 falls in the second. The row
  // therefore fails if the CPU loop over the groups' results stops at the first.
  std::vector<Pixel> lateBright(200, Pixel{0.1f, 0.1f, 0.1f});
  lateBright[199] = {1, 1, 1};  // in the second group, behind 72 threads that do not exist
  // Red alone gives its luminance weight, 10000 × 0.2627 = 2627. In the last row 7, -3 and 2 clamp
  // to 1, 0 and 1, leaving the red and blue weights: 10000 × 0.322 = 3220.
  const Row rows[] = {
      {"black", std::vector<Pixel>(300, Pixel{0, 0, 0}), 0.0f},
      {"PQ white", std::vector<Pixel>(5, Pixel{1, 1, 1}), 10000.0f},
      {"PQ red", {{1, 0, 0}}, 2627.0f},
      {"brightest pixel last of 200", lateBright, 10000.0f},
      {"signals beyond the range clamp", {{7, -3, 2}}, 10000.0f * (0.2627f + 0.0593f)},
  };
  for (const auto& row : rows) {
    // Starts outside the possible results, so a dispatch that wrote nothing would fail even the
    // black row.
    float peakValue = -1;
    ASSERT_EQ(peak(row.pixels, peakValue), Z8_HDR_OK) << row.label;
    // Two millionths of the expected value, which is 0.02 at 10000, plus a small absolute part so
    // that black has a tolerance above zero.
    EXPECT_NEAR(peakValue, row.expected, row.expected * 2e-6f + 1e-6f) << row.label;
  }
}

// Random signals, signals outside [0, 1], HLG above 1, saturated and strongly out-of-gamut
// colours, and the edges of the signal range, through both shaders at the pqPeak edges.
std::vector<Pixel> referenceInputs() {
  std::vector<Pixel> pixels;
  // The float just above 0.5 is here because the HLG curve changes its formula at 0.5; both sides
  // of the join get tested. The 15 values in three channels give 3375 pixels.
  const float edges[] = {0.0f,      -0.0f,     1e-7f,   0.0031308f, 0.25f,   0.5f,  std::nextafter(0.5f, 1.0f),
                         0.580689f, 0.751827f, 0.9999f, 1.0f,       1.0001f, -0.2f, 1.5f,
                         2.5f};
  for (float r : edges) {
    for (float g : edges) {
      for (float b : edges) pixels.push_back({r, g, b});
    }
  }
  // A fixed seed repeats the same inputs from run to run with the same library, so a reported
  // pixel can be found again.
  std::mt19937 random(20261231);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> wide(-0.5f, 3.0f);
  while (pixels.size() < 65536) {
    // The size grows by one per turn, so the four kinds alternate until the list holds 65536
    // pixels.
    switch (pixels.size() % 4) {
      case 0: pixels.push_back({unit(random), unit(random), unit(random)}); break;
      case 1: pixels.push_back({wide(random), wide(random), wide(random)}); break;
      case 2: pixels.push_back({unit(random), 0.0f, 0.0f}); break;  // out of gamut for BT.709
      default: {
        const float v = unit(random);
        pixels.push_back({0.0f, v, v * 0.1f});  // BT.2020 greens and cyans
      }
    }
  }
  return pixels;
}

bool agrees(double got, double expected) {
  return std::fabs(got - expected) <= std::max(1e-4, 1e-3 * std::fabs(expected));
}

// The sRGB decoding curve, straight near black and a power above: 0.7986 becomes about 0.60.
double linear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// Colours compare in linear light: near black the sRGB curve is so steep (slope 16 at 0.002)
// that float rounding of a component the clip brought near zero shows up magnified.
bool agreesEncoded(double got, double expected) {
  // The second bound is still needed, since a difference tiny in linear light can be visible in
  // the encoded value near black.
  return agrees(linear(got), linear(expected)) && std::fabs(got - expected) <= 1e-3;
}

TEST_F(Conversion, BothShadersAgreeWithTheDoublePrecisionReference) {
  Z8_NEED_GPU();
  open();
  const auto pixels = referenceInputs();
  struct Run {
    bool pq;
    float pqPeak;
    bool p3;
  };
  // PQ runs at both ends of the pqPeak range and at 1000 for each set of primaries; HLG runs once
  // for each.
  const Run runs[] = {{true, 600, false}, {true, 1000, false}, {true, 10000, false}, {false, 600, false},
                      {true, 600, true},  {true, 1000, true},  {true, 10000, true},  {false, 10000, true}};
  std::size_t compared = 0;
  for (const auto& run : runs) {
    std::vector<Converted> out;
    ASSERT_EQ(convert(pixels, run.pq, run.pqPeak, run.p3, out), Z8_HDR_OK);
    // Counted anew for each run, so one bad run cannot hide the messages of the next.
    int reported = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const auto& p = pixels[i];
      const auto ref =
          referenceConversion(p.r, p.g, p.b, run.pq, run.pqPeak, run.p3 ? Primaries::displayP3 : Primaries::bt709);
      const auto& o = out[i];
      const bool ok = agreesEncoded(o.r, ref.r) && agreesEncoded(o.g, ref.g) && agreesEncoded(o.b, ref.b) &&
                      agrees(o.ratio, ref.ratio);
      // The counter moves only on a mismatch, because the left side is tested first. Five messages
      // per run are enough to fail the test without flooding the log.
      if (!ok && reported++ < 5) {
        ADD_FAILURE() << (run.p3 ? "P3 " : "BT.709 ") << (run.pq ? "PQ " : "HLG ") << run.pqPeak << " pixel (" << p.r
                      << ", " << p.g << ", " << p.b << "): got (" << o.r << ", " << o.g << ", " << o.b << ", "
                      << o.ratio << ") want (" << ref.r << ", " << ref.g << ", " << ref.b << ", " << ref.ratio << ")";
      }
      // Checks the reference itself: its HDR light must not be negative.
      EXPECT_TRUE(ref.hdr[0] >= 0 && ref.hdr[1] >= 0 && ref.hdr[2] >= 0);
      ++compared;
    }
  }
  // Eight runs of 65536 pixels make 524288, so this fails if the inputs or runs shrink unnoticed.
  EXPECT_GE(compared, 500000u);
}

// The ratio and colours stay finite for every finite signal, also where decoded HLG light would
// overflow a float.
TEST_F(Conversion, OutputIsFiniteForEveryFiniteSignal) {
  Z8_NEED_GPU();
  open();
  // Covers the largest floats, the smallest normal ones and, with 1e-40, a subnormal. Red and
  // green take every pairing, 12 × 12 = 144 pixels, with blue held at 0.5.
  const float extremes[] = {FLT_MAX, -FLT_MAX, 1e30f,   -1e30f,   1e6f,   -1e6f,
                            20.0f,   13.5f,    FLT_MIN, -FLT_MIN, 1e-40f, 0.0f};
  std::vector<Pixel> pixels;
  for (float r : extremes) {
    for (float g : extremes) pixels.push_back({r, g, 0.5f});
  }
  for (const bool pq : {true, false}) {
    for (const bool p3 : {false, true}) {
      std::vector<Converted> out;
      ASSERT_EQ(convert(pixels, pq, 10000, p3, out), Z8_HDR_OK);
      for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& o = out[i];
        // The range checks also reject NaN, as it compares false. The ratio has no upper limit
        // here and only has to be finite.
        EXPECT_TRUE(std::isfinite(o.ratio) && o.r >= 0 && o.r <= 1 && o.g >= 0 && o.g <= 1 && o.b >= 0 && o.b <= 1)
            << (pq ? "PQ" : "HLG") << (p3 ? " P3" : " BT.709") << " pixel (" << pixels[i].r << ", " << pixels[i].g
            << ", 0.5): (" << o.r << ", " << o.g << ", " << o.b << ", " << o.ratio << ")";
      }
    }
  }
}

}  // namespace
}  // namespace z8::compute::testing

namespace z8::compute::testing {
namespace {

// Handles share nothing, so two threads may convert at once, each on its own handle.
TEST_F(Conversion, TwoHandlesOnTwoThreadsConvertAtOnce) {
  Z8_NEED_GPU();
  // Large enough for 547 groups, the last one only partly filled: 70000 - 546 × 128 = 112 pixels.
  const std::vector<Pixel> grey(70000, Pixel{0.580689f, 0.580689f, 0.580689f});
  // Each thread opens, uses and closes its own handle and counts into its own integer, which is
  // read only after the join, so no lock is needed.
  auto run = [&](bool p3, int& failures) {
    z8_hdr_device_info info{};
    z8_hdr_context* handle = z8_hdr_open(&info);
    if (handle == nullptr) {
      ++failures;
      return;
    }
    std::vector<Converted> out(grey.size());
    z8_hdr_timings timings{};
    for (int round = 0; round < 5; ++round) {
      const auto* codes = reinterpret_cast<const float*>(grey.data());
      const auto count = static_cast<uint32_t>(grey.size());
      const int32_t r = p3 ? z8_hdr_dispatch_p3(handle, codes, count, 1, 0, 1000, out.data(), &timings)
                           : z8_hdr_dispatch(handle, codes, count, 1, 0, 1000, out.data(), &timings);
      const float ratio = p3 ? 0.7334f : 0.7187f;
      // Looking at the last pixel shows that the dispatch reached the partly filled last group.
      if (r != Z8_HDR_OK || std::fabs(out.back().r - 0.7986f) > 5e-5f || std::fabs(out.back().ratio - ratio) > 5e-5f) {
        ++failures;
      }
    }
    z8_hdr_close(handle);
  };
  int failuresA = 0, failuresB = 0;
  // std::thread copies its arguments, so the counter has to go through std::ref to reach the
  // reference parameter.
  std::thread a(run, false, std::ref(failuresA));
  std::thread b(run, true, std::ref(failuresB));
  a.join();
  b.join();
  EXPECT_EQ(failuresA, 0);
  EXPECT_EQ(failuresB, 0);
}

}  // namespace
}  // namespace z8::compute::testing
