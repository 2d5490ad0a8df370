/*
 * Checks the plane layout arithmetic for decoded pictures and the byte form of two record headers.
 * The layout tests call picturePlanes with accepted and refused sizes, reading its result struct
 * only after it returns true. The record tests append a header to an empty vector and compare it
 * with bytes spelled out by hand, so a changed field order or width shows up.
 */
#include "z8/wire/picture_decode.h"

#include <gtest/gtest.h>

namespace z8::wire {
namespace {

TEST(PicturePlanes, FollowsTheChromaLayoutsForEvenAndOddSides) {
  struct Row {
    const char* label;
    uint32_t width, height, chroma, sampleSize;
    uint32_t count, chromaWidth, chromaHeight;
    uint64_t bytes;
  };
  // Odd sides round up: 63 x 33 in 4:2:0 gives chroma planes of 32 x 17, so 2079 + 2 x 544 = 3167
  // one-byte samples.
  const Row rows[] = {
      {"4:0:0 has one plane", 62, 34, kPictureChroma400, 2, 1, 0, 0, 62 * 34 * 2},
      {"4:2:0 odd sides round chroma up", 63, 33, kPictureChroma420, 1, 3, 32, 17, 63 * 33 + 2 * 32 * 17},
      {"4:2:2 halves the width only", 63, 33, kPictureChroma422, 2, 3, 32, 33, 2 * (63 * 33 + 2 * 32 * 33)},
      {"4:4:4 keeps both", 5, 3, kPictureChroma444, 1, 3, 5, 3, 3 * 15},
      {"1 x 1 4:2:0", 1, 1, kPictureChroma420, 2, 3, 1, 1, 6},
      {"the largest 12-bit 4:4:4 picture", 4096, 8704, kPictureChroma444, 2, 3, 4096, 8704, 213'909'504},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    PicturePlanes planes;
    ASSERT_TRUE(picturePlanes(r.width, r.height, r.chroma, r.sampleSize, planes));
    EXPECT_EQ(planes.count, r.count);
    EXPECT_EQ(planes.width[0], r.width);
    EXPECT_EQ(planes.height[0], r.height);
    EXPECT_EQ(planes.rowBytes[0], r.width * r.sampleSize);
    // Planes 1 and 2 are checked for 4:0:0 too, where the expected width, height and row bytes are
    // all 0.
    for (uint32_t p = 1; p < 3; ++p) {
      EXPECT_EQ(planes.width[p], r.chromaWidth);
      EXPECT_EQ(planes.height[p], r.chromaHeight);
      EXPECT_EQ(planes.rowBytes[p], r.chromaWidth * r.sampleSize);
    }
    EXPECT_EQ(planes.bytes, r.bytes);
  }
}

TEST(PicturePlanes, RefusesWhatTheFormatDoesNotHave) {
  PicturePlanes planes;
  EXPECT_FALSE(picturePlanes(0, 1, kPictureChroma420, 1, planes));
  EXPECT_FALSE(picturePlanes(1, 0, kPictureChroma420, 1, planes));
  EXPECT_FALSE(picturePlanes(16'385, 1, kPictureChroma420, 1, planes));
  // One column wider than the largest accepted row above. At one byte per 4:2:0 sample it needs
  // far fewer bytes than that row, so the pixel count is what refuses it.
  EXPECT_FALSE(picturePlanes(4097, 8704, kPictureChroma420, 1, planes));
  EXPECT_FALSE(picturePlanes(64, 64, 411, 1, planes));
  EXPECT_FALSE(picturePlanes(64, 64, kPictureChroma420, 3, planes));
}

TEST(PictureRecords, WriteTheirFieldsBigEndianInListOrder) {
  std::vector<uint8_t> request;
  // 0x01020304 has four different bytes, so a swapped byte order cannot pass.
  appendPictureRequest(request, {kPictureCodecAv1, 0x01020304, 64, 0x00A0B0C0});
  const std::vector<uint8_t> wantRequest = {'Z', '8', 'P', 'I', 'C', 'R', 'Q', '1', 0, 0,    0,    2,
                                            1,   2,   3,   4,   0,   0,   0,   64,  0, 0xA0, 0xB0, 0xC0};
  EXPECT_EQ(request, wantRequest);
  EXPECT_EQ(kPictureRequestHeaderBytes, 24u);

  PictureFrameHeader h{1, 64, 48, 4, 444, 10, 2, 1, 13, 0, 1, 3, 18432};
  std::vector<uint8_t> frame;
  appendPictureFrameHeader(frame, h);
  std::vector<uint8_t> wantFrame = {'Z', '8', 'P', 'I', 'C', 'F', 'R', '1'};
  // Thirteen 4-byte values after the 8-byte magic make the 60 bytes checked below.
  for (uint32_t v : {1u, 64u, 48u, 4u, 444u, 10u, 2u, 1u, 13u, 0u, 1u, 3u, 18432u})
    wantFrame.insert(wantFrame.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  EXPECT_EQ(frame, wantFrame);
  EXPECT_EQ(kPictureFrameHeaderBytes, 60u);
}

}  // namespace
}  // namespace z8::wire
