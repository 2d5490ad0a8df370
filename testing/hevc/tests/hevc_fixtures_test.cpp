#include "z8/testing/hevc_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace z8::testing {
namespace {

// The SPS payload with emulation-prevention bytes removed, from the byte after the NAL header.
std::vector<uint8_t> spsRbsp(const HevcNalUnit& sps) {
  std::vector<uint8_t> rbsp;
  int zeros = 0;
  for (size_t i = 2; i < sps.bytes.size(); ++i) {
    uint8_t b = sps.bytes[i];
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    rbsp.push_back(b);
  }
  return rbsp;
}

// Every fixture splits into VPS, SPS, PPS and slices that rebuild its file exactly, and the
// recorded hvcC fields agree with what its SPS codes.
TEST(HevcFixtures, SplitAndRecordedFieldsAgreeWithTheBitstream) {
  auto names = hevcFixtureNames();
  ASSERT_EQ(names.size(), 15u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto& fx = hevcFixture(name);
    ASSERT_EQ(fx.parameterSets.size(), 3u);
    EXPECT_EQ(fx.parameterSets[0].type, kHevcNalVps);
    EXPECT_EQ(fx.parameterSets[1].type, kHevcNalSps);
    EXPECT_EQ(fx.parameterSets[2].type, kHevcNalPps);
    ASSERT_EQ(fx.pictureNals.size(), size_t(fx.pictures));
    std::vector<uint8_t> rebuilt;
    for (const auto* group : {&fx.parameterSets, &fx.pictureNals})
      for (const auto& nal : *group) {
        rebuilt.insert(rebuilt.end(), {0, 0, 0, 1});
        rebuilt.insert(rebuilt.end(), nal.bytes.begin(), nal.bytes.end());
      }
    EXPECT_EQ(rebuilt, fx.annexB);
    for (const auto& nal : fx.pictureNals) EXPECT_LT(nal.type, 32) << "picture NAL units are slices";

    // sps header byte, then profile_tier_level: profile byte, 4 + 6 flag bytes, level byte.
    auto rbsp = spsRbsp(fx.parameterSets[1]);
    ASSERT_GE(rbsp.size(), 13u);
    EXPECT_EQ(rbsp[1] & 0x1f, fx.profileIdc);
    EXPECT_EQ(rbsp[12], fx.levelIdc);
    const size_t chromaWidth = fx.chromaFormatIdc == 3 ? fx.width : (fx.width + 1) / 2;
    const size_t chromaHeight = fx.chromaFormatIdc == 1 ? (fx.height + 1) / 2 : fx.height;
    const size_t chromaSamples = fx.chromaFormatIdc == 0 ? 0 : chromaWidth * chromaHeight;
    EXPECT_EQ(fx.planesBytes,
              uint64_t(fx.pictures) * (fx.width * fx.height + 2 * chromaSamples) * (fx.bitDepth > 8 ? 2 : 1));
    EXPECT_EQ(fx.planesMd5.size(), 32u);
  }
}

TEST(HevcFixtures, LengthPrefixedPayloadHoldsEachSliceBehindItsSize) {
  const auto& fx = hevcFixture("main10_420_64x64");
  auto payload = fx.lengthPrefixedPictureNals();
  const auto& slice = fx.pictureNals.at(0).bytes;
  ASSERT_EQ(payload.size(), 4 + slice.size());
  EXPECT_EQ((size_t(payload[0]) << 24 | size_t(payload[1]) << 16 | size_t(payload[2]) << 8 | payload[3]), slice.size());
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), payload.begin() + 4));
}

TEST(HevcFixtures, UnknownNameThrows) { EXPECT_THROW(hevcFixture("no_such_fixture"), std::invalid_argument); }

}  // namespace
}  // namespace z8::testing
