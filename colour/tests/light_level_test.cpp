#include "z8/colour/light_level.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace z8::colour {
namespace {

// The oracle runs the other way: from light to signal, by BT.2100's forward equations.
double pqSignal(double candelas) {
  const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128, c3 = 2392.0 / 128;
  const double y = std::pow(candelas / 10000, m1);
  return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

double hlgSignal(double scene) {
  const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
  return scene <= 1.0 / 12 ? std::sqrt(3 * scene) : a * std::log(12 * scene - b) + c;
}

picture::RgbImage pixels(const std::vector<std::array<double, 3>>& signals) {
  picture::RgbImage img;
  img.allocate(uint32_t(signals.size()), 1, 16);
  uint8_t* row = img.row(0);
  for (const auto& p : signals)
    for (double v : p) {
      const uint16_t code = uint16_t(std::lround(v * 65535));
      *row++ = uint8_t(code >> 8), *row++ = uint8_t(code);
    }
  return img;
}

TEST(LightLevel, MeasuresTheBrightestComponentAndTheMeanOfEachPixelsBrightest) {
  struct Row {
    const char* label;
    uint32_t transfer;
    std::vector<std::array<double, 3>> signals;
    double maxCll, maxFall;  // cd/m²
  } rows[] = {
      // PQ: absolute light; a red 1,000 cd/m² component, a grey 100, black.
      {"PQ",
       16,
       {{pqSignal(1000), pqSignal(5), 0}, {pqSignal(100), pqSignal(100), pqSignal(100)}, {0, 0, 0}},
       1000,
       1100.0 / 3},
      // HLG on the 1,000 cd/m² display: grey scene light E shows as 1000 E^1.2.
      {"HLG grey",
       18,
       {{hlgSignal(0.5), hlgSignal(0.5), hlgSignal(0.5)}, {hlgSignal(1), hlgSignal(1), hlgSignal(1)}},
       1000,
       (1000 * std::pow(0.5, 1.2) + 1000) / 2},
      // A pure green pixel: the OOTF's gain follows its scene luminance, 0.678 E.
      {"HLG green",
       18,
       {{0, hlgSignal(0.25), 0}},
       1000 * std::pow(0.678 * 0.25, 0.2) * 0.25,
       1000 * std::pow(0.678 * 0.25, 0.2) * 0.25},
      {"all black", 16, {{0, 0, 0}}, 0, 0},
  };
  for (const auto& row : rows) {
    for (unsigned threads : {1u, 3u}) {
      const ContentLightLevel l = measureLightLevel(pixels(row.signals), row.transfer, threads);
      // 16-bit codes hold light to about 0.1 % (PQ) at these levels.
      EXPECT_NEAR(l.maxContentLight / 1e4, row.maxCll, row.maxCll * 2e-3 + 1e-4) << row.label;
      EXPECT_NEAR(l.maxFrameAverage / 1e4, row.maxFall, row.maxFall * 2e-3 + 1e-4) << row.label;
    }
  }
}

}  // namespace
}  // namespace z8::colour
