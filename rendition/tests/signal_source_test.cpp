// The R'G'B' picture as the rendition reads it: BT.2020 words as they are, other primaries carried
// into BT.2020 in linear light, checked against the published conversion matrices.
#include "z8/rendition/signal_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace z8::rendition {
namespace {

double pqLight(double e) {  // of PQ's range
  const double p = std::pow(std::clamp(e, 0.0, 1.0), 32.0 / 2523.0);
  return std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 8192.0 / 1305.0);
}
double hlgScene(double e) { return e <= 0.5 ? e * e / 3 : (std::exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12; }

// One row of 16-bit R'G'B' pixels.
picture::RgbImage row(const std::vector<uint16_t>& samples) {
  picture::RgbImage image;
  image.allocate(uint32_t(samples.size() / 3), 1, 16);
  uint8_t* bytes = image.row(0);
  for (size_t i = 0; i < samples.size(); ++i)
    bytes[2 * i] = uint8_t(samples[i] >> 8), bytes[2 * i + 1] = uint8_t(samples[i]);
  return image;
}

std::vector<float> read(const SignalSource& source) {
  std::vector<float> out(size_t(source.width) * 3);
  source.reader()->row(0, out.data());
  return out;
}

const std::vector<uint16_t> kSamples = {65535, 0,     0,     0,     65535, 0,     0,     0, 65535, 40000, 30000,
                                        20000, 12000, 50000, 31000, 65535, 65535, 65535, 0, 0,     0};

TEST(RgbSignal, ReadsBt2020AsItIs) {
  const picture::RgbImage image = row(kSamples);
  for (uint32_t transfer : {16u, 18u}) {
    std::optional<RgbSignal> s = RgbSignal::of(image, 9, transfer);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, kSamples.size() / 3);
    EXPECT_EQ(s->height, 1u);
    const std::vector<float> got = read(*s);
    for (size_t i = 0; i < kSamples.size(); ++i) EXPECT_EQ(got[i], float(kSamples[i]) / 65535.0f) << i;
  }
}

TEST(RgbSignal, CarriesOtherPrimariesIntoBt2020InLinearLight) {
  struct Row {
    const char* label;
    uint32_t primaries, transfer;
    double m[9];
    double tolerance;  // in linear light, of the published matrix's rounding
  } rows[] = {
      // ITU-R BT.2087, to four places.
      {"BT.709 PQ", 1, 16, {0.6274, 0.3293, 0.0433, 0.0691, 0.9195, 0.0114, 0.0164, 0.0880, 0.8956}, 2e-4},
      {"BT.709 HLG", 1, 18, {0.6274, 0.3293, 0.0433, 0.0691, 0.9195, 0.0114, 0.0164, 0.0880, 0.8956}, 2e-4},
      // Display P3 (D65), to six places.
      {"Display P3 PQ",
       12,
       16,
       {0.753833, 0.198597, 0.047570, 0.045744, 0.941777, 0.012479, -0.001210, 0.017602, 0.983608},
       2e-5},
  };
  const picture::RgbImage image = row(kSamples);
  for (const auto& r : rows) {
    std::optional<RgbSignal> s = RgbSignal::of(image, r.primaries, r.transfer);
    ASSERT_TRUE(s) << r.label;
    const std::vector<float> got = read(*s);
    const bool pq = r.transfer == 16;
    for (size_t p = 0; p < kSamples.size() / 3; ++p) {
      double light[3];
      for (int c = 0; c < 3; ++c) {
        const double e = kSamples[3 * p + size_t(c)] / 65535.0;
        light[c] = pq ? pqLight(e) : hlgScene(e);
      }
      for (int c = 0; c < 3; ++c) {
        // What lies outside BT.2020 (Display P3's red has a little negative blue) is clipped.
        const double want =
            std::clamp(r.m[3 * c] * light[0] + r.m[3 * c + 1] * light[1] + r.m[3 * c + 2] * light[2], 0.0, 1.0);
        const double gotLight = pq ? pqLight(got[3 * p + size_t(c)]) : hlgScene(got[3 * p + size_t(c)]);
        EXPECT_NEAR(gotLight, want, r.tolerance + 1e-4 * want) << r.label << " pixel " << p << " channel " << c;
      }
    }
    // White stays white and black black, in any primaries of D65 white.
    for (size_t i = 15; i < 21; ++i) EXPECT_NEAR(got[i], i < 18 ? 1.0f : 0.0f, 1e-5f) << r.label << " " << i;
  }
}

TEST(RgbSignal, TakesOnlyHdrPicturesOfKnownPrimaries) {
  const picture::RgbImage image = row(kSamples);
  EXPECT_FALSE(RgbSignal::of(image, 10, 16)) << "CIE XYZ has no chromaticities of primaries";
  EXPECT_FALSE(RgbSignal::of(image, 2, 16)) << "unspecified";
  EXPECT_FALSE(RgbSignal::of(image, 9, 13)) << "an SDR transfer";
  picture::RgbImage eight;
  eight.allocate(2, 1, 8);
  EXPECT_FALSE(RgbSignal::of(eight, 9, 16));
  picture::RgbImage rgba;
  rgba.allocate(2, 1, 16, 4);
  EXPECT_FALSE(RgbSignal::of(rgba, 9, 16));
}

}  // namespace
}  // namespace z8::rendition
