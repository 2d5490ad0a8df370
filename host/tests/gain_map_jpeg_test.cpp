#include "z8/host/gain_map_jpeg.h"

#include <gtest/gtest.h>

#include "z8/host/display_p3_icc.h"
#include "jpeg_reader.h"

namespace z8::host {
namespace {

using testing::appSegments;
using testing::decodeJpeg;
using testing::mpfOf;
using testing::xmpAttributes;
using testing::xmpOf;

struct Pictures {
  RgbImage sdr;
  GreyImage map;
};

// Odd sizes, so that no side fills whole coding blocks.
Pictures smallPictures() {
  Pictures p;
  p.sdr.allocate(37, 23, 8);
  p.map.width = 37, p.map.height = 23;
  p.map.bytes.resize(37 * 23);
  for (size_t i = 0; i < p.map.bytes.size(); ++i) {
    p.sdr.bytes[3 * i] = uint8_t(i * 7), p.sdr.bytes[3 * i + 1] = uint8_t(i), p.sdr.bytes[3 * i + 2] = uint8_t(255 - i);
    p.map.bytes[i] = uint8_t(i % 37 * 7);
  }
  return p;
}

TEST(GainMapJpeg, IndexesTheGainMapAndCarriesItsValues) {
  Pictures p = smallPictures();
  GainMapValues v = gainMapValuesFor(-0.125f, 2.6875f);
  for (bool p3 : {false, true}) {
    Outcome<JpegFile> encoded = encodeGainMapJpeg(p.sdr, p.map, v, p3 ? &displayP3IccProfile() : nullptr);
    ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
    const JpegFile& out = encoded.value();
    auto mpf = mpfOf(out.bytes);
    ASSERT_TRUE(mpf.found);
    ASSERT_EQ(mpf.entries.size(), 2u);
    EXPECT_EQ(mpf.entries[0].size, out.primaryBytes);
    EXPECT_EQ(mpf.base + mpf.entries[1].offset, out.primaryBytes);
    EXPECT_EQ(mpf.entries[1].size, out.bytes.size() - out.primaryBytes);

    std::vector<uint8_t> primary(out.bytes.begin(), out.bytes.begin() + long(out.primaryBytes));
    std::vector<uint8_t> map(out.bytes.begin() + long(out.primaryBytes), out.bytes.end());
    auto a = xmpAttributes(xmpOf(primary));
    EXPECT_EQ(a["hdrgm:Version"], "1.0");
    EXPECT_EQ(a["Item:Length"], std::to_string(map.size()));
    auto m = xmpAttributes(xmpOf(map));
    EXPECT_EQ(m["hdrgm:GainMapMin"], "-0.125");
    EXPECT_EQ(m["hdrgm:GainMapMax"], "2.6875");
    EXPECT_EQ(m["hdrgm:Gamma"], "1");
    EXPECT_EQ(m["hdrgm:OffsetSDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:OffsetHDR"], "0.015625");
    EXPECT_EQ(m["hdrgm:HDRCapacityMin"], "0");
    EXPECT_EQ(m["hdrgm:HDRCapacityMax"], "2.6875");

    bool icc = false;
    for (const auto& [n, payload] : appSegments(primary))
      if (n == 2 && payload.rfind(std::string("ICC_PROFILE\0", 12), 0) == 0)
        icc = payload.substr(14) == std::string(displayP3IccProfile().begin(), displayP3IccProfile().end());
    EXPECT_EQ(icc, p3);

    auto sdr = decodeJpeg(primary);
    EXPECT_EQ(sdr.width, 37u);
    EXPECT_EQ(sdr.height, 23u);
    EXPECT_EQ(sdr.components, 3);
    auto grey = decodeJpeg(map);
    EXPECT_EQ(grey.components, 1);
    int worst = 0;
    for (size_t i = 0; i < grey.samples.size(); ++i)
      worst = std::max(worst, std::abs(grey.samples[i] - p.map.bytes[i]));
    EXPECT_LE(worst, 12) << "the gain map survives its coding";
  }
}

TEST(GainMapJpeg, WritesAPlainJpegWithoutIndex) {
  Pictures p = smallPictures();
  Outcome<JpegFile> encoded = encodeSdrJpeg(p.sdr, nullptr);
  ASSERT_TRUE(encoded.ok()) << encoded.failure().message;
  const JpegFile& out = encoded.value();
  EXPECT_FALSE(mpfOf(out.bytes).found);
  EXPECT_EQ(xmpOf(out.bytes), "");
  EXPECT_EQ(decodeJpeg(out.bytes).width, 37u);
}

}  // namespace
}  // namespace z8::host
