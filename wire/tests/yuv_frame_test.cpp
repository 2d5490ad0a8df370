/*
 * Checks the two halves of the decoded-frame record separately: planeLayout for the plane sizes
 * and encodeFrameHeader for the header bytes. The encoder copies its fields without relating them
 * to each other, so the header test can use a width that does not match its sample byte count.
 */
#include "z8/wire/yuv_frame.h"

#include <gtest/gtest.h>

namespace z8::wire {
namespace {

TEST(PlaneLayout, FollowsTheSizeTableForEvenAndOddSides) {
  struct Row {
    const char* label;
    uint32_t width, height, chroma;
    uint32_t chromaRowBytes, chromaRows, sampleBytes;
  };
  // Row bytes count two per sample: width 63 gives 32 chroma samples, hence 64 bytes. The last row
  // has 8192 x 1953 = 15,998,976 pixels; one more row would pass 16,000,000.
  const Row rows[] = {
      {"64x64 4:2:0", 64, 64, kChroma420, 64, 32, 12288},
      {"64x64 4:2:2", 64, 64, kChroma422, 64, 64, 16384},
      {"odd width rounds chroma up", 63, 64, kChroma420, 64, 32, 2 * (63 * 64 + 2 * 32 * 32)},
      {"width 1 gives 2-byte chroma rows", 1, 1, kChroma420, 2, 1, 2 * (1 + 2 * 1)},
      {"4:2:0 height 3 gives 2 chroma rows", 4, 3, kChroma420, 4, 2, 2 * (12 + 2 * 2 * 2)},
      {"4:2:2 height 3 gives 3 chroma rows", 4, 3, kChroma422, 4, 3, 2 * (12 + 2 * 2 * 3)},
      {"largest admitted 4:2:2", 8192, 1953, kChroma422, 8192, 1953, 2 * (8192 * 1953 + 2 * 4096 * 1953)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    auto layout = planeLayout(r.width, r.height, r.chroma);
    EXPECT_EQ(layout.lumaRows, r.height);
    EXPECT_EQ(layout.lumaRowBytes, 2 * r.width);
    EXPECT_EQ(layout.chromaRowBytes, r.chromaRowBytes);
    EXPECT_EQ(layout.chromaRows, r.chromaRows);
    EXPECT_EQ(layout.sampleBytes, r.sampleBytes);
  }
}

TEST(FrameHeader, WritesFieldsBigEndianWithColourInRangeMatrixPrimariesTransferOrder) {
  FrameHeader h;
  h.width = 0x01020304;
  h.height = 64;
  h.chroma = kChroma422;
  h.profile = 4;
  // The four colour values differ, so exchanging two of them changes the bytes.
  h.colorRange = 2;
  h.colorSpace = 9;
  h.colorPrimaries = 1;
  h.colorTrc = 18;
  h.chromaLocation = 3;
  h.pictType = 1;
  h.sampleBytes = 16384;
  auto bytes = encodeFrameHeader(h);
  // Eleven 4-byte fields follow the 8-byte magic, 52 bytes in all. Chroma 422 is 0x1A6, seen as 1,
  // 0xA6, and 16384 is 0x4000.
  const uint8_t expected[kFrameHeaderSize] = {'Z', '8',  'Y', 'U', 'V', '0', '0', '1', 1, 2, 3, 4, 0, 0, 0,    64, 0, 0,
                                              1,   0xA6, 0,   0,   0,   4,   0,   0,   0, 2, 0, 0, 0, 9, 0,    0,  0, 1,
                                              0,   0,    0,   18,  0,   0,   0,   3,   0, 0, 0, 1, 0, 0, 0x40, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
            std::vector<uint8_t>(expected, expected + kFrameHeaderSize));
}

}  // namespace
}  // namespace z8::wire
