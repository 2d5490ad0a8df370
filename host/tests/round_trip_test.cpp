// Pictures coded losslessly by x265 from Y'CbCr planes that known_picture.h computed from known
// R'G'B' values come back out of z8_host as those values, within one 8-bit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host_test_support.h"
#include "z8/testing/known_picture.h"
#include "png_reader.h"

namespace z8::testing {
namespace {

struct Case {
  std::string label;
  t::Bytes heif;
  uint32_t width, height;  // before rotation
  uint32_t chromaFormat;
  int rotation;
  std::vector<uint8_t> cicp;
  bool srgb = false;
  int bitDepth = 16;
};

// The source pixel that output pixel (ox, oy) shows after `q` quarter turns anticlockwise.
std::pair<uint32_t, uint32_t> sourceOf(uint32_t ox, uint32_t oy, uint32_t w, uint32_t h, int q) {
  switch (q) {
    case 1: return {w - 1 - oy, ox};
    case 2: return {w - 1 - ox, h - 1 - oy};
    case 3: return {oy, h - 1 - ox};
    default: return {ox, oy};
  }
}

void checkRoundTrip(const Case& c, const fs::path& dir, const fs::path& tools) {
  SCOPED_TRACE(c.label);
  fs::path in = dir / (c.label + ".heic"), out = dir / (c.label + ".png");
  t::writeFile(in.string(), c.heif);
  auto r = runHost({"--tools", tools.string(), in.string(), out.string()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  PngContents png = readPng(out.string());
  bool turned = c.rotation % 2 == 1;
  ASSERT_EQ(png.width, turned ? c.height : c.width);
  ASSERT_EQ(png.height, turned ? c.width : c.height);
  EXPECT_EQ(png.bitDepth, c.bitDepth);
  ASSERT_TRUE(png.cicp);
  EXPECT_EQ(*png.cicp, c.cicp);
  EXPECT_EQ(png.srgb, c.srgb);
  const double scale = c.bitDepth == 16 ? 255.0 / 65535.0 : 1.0;
  double worst = 0;
  for (uint32_t oy = 0; oy < png.height; ++oy)
    for (uint32_t ox = 0; ox < png.width; ++ox) {
      auto [x, y] = sourceOf(ox, oy, c.width, c.height, c.rotation);
      z8::testing::Rgb8 known = z8::testing::knownRgb(x, y, c.chromaFormat);
      for (int ch = 0; ch < 3; ++ch) {
        double got = png.samples[(size_t(oy) * png.width + ox) * 3 + size_t(ch)] * scale;
        double err = std::abs(got - known[size_t(ch)]);
        worst = std::max(worst, err);
        ASSERT_LE(err, 1.0) << "output pixel " << ox << "," << oy << " (source " << x << "," << y << ") channel " << ch
                            << ": " << got << " for " << known[size_t(ch)];
      }
    }
  ::testing::Test::RecordProperty(c.label + "_worst", std::to_string(worst));
}

TEST(RoundTrip, HdrPicturesComeBackAsTheirKnownValues) {
  if (!kPreflightPath || !kDecoderPath) GTEST_SKIP() << "preflight or z8_hevc_decode is not built";
  fs::path dir = scratch("round_trip_hdr");
  fs::path tools = toolsWith(dir / "tools", {"preflight", "z8_hevc_decode"});
  for (std::string layout : {"single", "grid"})
    for (uint32_t chroma : {1u, 2u})
      for (bool full : {false, true})
        for (int rotation = 0; rotation < 4; ++rotation) {
          uint16_t transfer = rotation % 2 ? 18 : 16;
          Nclx colour{9, transfer, 9, full};
          std::string stem = std::string("hdr_") + (chroma == 1 ? "420" : "422") + (full ? "_full" : "_limited");
          Case c;
          c.label = layout + "_" + stem.substr(4) + "_rot" + std::to_string(rotation);
          c.chromaFormat = chroma;
          c.rotation = rotation;
          c.cicp = {9, uint8_t(transfer), 0, 1};
          if (layout == "single") {
            c.heif = singleImage(stem + "_single", colour, rotation);
            c.width = 46, c.height = 30;
          } else {
            // Tiles of 32 x 24 over 64 x 48, cropped to 53 x 37: the last column keeps 21
            // samples and the last row 13, both odd.
            c.heif = gridImage(stem, 53, 37, colour, rotation);
            c.width = 53, c.height = 37;
          }
          checkRoundTrip(c, dir, tools);
        }
}

TEST(RoundTrip, TenBitSdrPicturesComeBackAsTheirKnownValuesInEightBits) {
  if (!kPreflightPath || !kDecoderPath || !kSdrPackPath) GTEST_SKIP() << "a program is not built";
  fs::path dir = scratch("round_trip_sdr");
  fs::path tools = toolsWith(dir / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::vector<Case> cases;
  Case bt709{"bt709_420_limited",
             singleImage("sdr709_420_limited_single", {1, 1, 1, false}),
             46,
             30,
             1,
             0,
             {1, 1, 0, 1},
             false,
             8};
  Case bt601{"bt601_422_full_srgb_rot1",
             singleImage("sdr601_422_full_single", {1, 13, 5, true}, 1),
             46,
             30,
             2,
             1,
             {1, 13, 0, 1},
             true,
             8};
  checkRoundTrip(bt709, dir, tools);
  checkRoundTrip(bt601, dir, tools);
}

// The same planes read as full range: what a limited-range picture shows when its container
// says full. Every R'G'B' minus Y' is linear in Cb and Cr, so it scales with the chroma scale.
double asFullRange(const z8::testing::Rgb8& known, int channel) {
  const double r = known[0] / 255.0, g = known[1] / 255.0, b = known[2] / 255.0;
  const double y = 0.2627 * r + 0.6780 * g + 0.0593 * b;
  const double value = known[size_t(channel)] / 255.0;
  const double full = (64.0 + 876.0 * y) / 1023.0 + 896.0 / 1023.0 * (value - y);
  return std::clamp(full, 0.0, 1.0) * 255.0;
}

TEST(RoundTrip, TheContainerRangeGovernsOverTheBitstreamSignal) {
  if (!kPreflightPath || !kDecoderPath) GTEST_SKIP() << "preflight or z8_hevc_decode is not built";
  fs::path dir = scratch("round_trip_range");
  fs::path tools = toolsWith(dir / "tools", {"preflight", "z8_hevc_decode"});
  // Coded as limited range and signalled so in the bitstream, declared full range by nclx.
  fs::path in = dir / "declared_full.heic", out = dir / "declared_full.png";
  t::writeFile(in.string(), singleImage("hdr_420_limited_single", {9, 16, 9, true}));
  auto r = runHost({"--tools", tools.string(), in.string(), out.string()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  PngContents png = readPng(out.string());
  ASSERT_EQ(png.width, 46u);
  for (uint32_t y = 0; y < png.height; ++y)
    for (uint32_t x = 0; x < png.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        double got = png.samples[(size_t(y) * png.width + x) * 3 + size_t(ch)] * 255.0 / 65535.0;
        ASSERT_NEAR(got, asFullRange(z8::testing::knownRgb(x, y, 1), ch), 1.5) << x << "," << y << " channel " << ch;
      }
}

}  // namespace
}  // namespace z8::testing
