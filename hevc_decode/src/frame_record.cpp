/*
 * Computes the plane sizes of a picture and packs the header fields behind the magic.
 */
#include "z8/hevc/frame_record.h"

#include <algorithm>
#include <vector>

#include "z8/bytes.h"

namespace z8::hevc {

// Example: 5 × 3 in 4:2:0 has 15 luma samples and two 3 × 2 chroma planes, 27 samples or 54 bytes.
// Any chroma value other than 420 gets full-height chroma.
PlaneLayout planeLayout(uint32_t width, uint32_t height, uint32_t chroma) {
  PlaneLayout layout;
  uint32_t chromaWidth = (width + 1) / 2;
  layout.lumaRows = height;
  layout.lumaRowBytes = 2 * width;
  layout.chromaRows = chroma == kChroma420 ? (height + 1) / 2 : height;
  layout.chromaRowBytes = 2 * chromaWidth;
  // At most 2 × (16,000,000 + 2 × 4096 × 8192) bytes: well inside 32 bits.
  uint64_t samples = uint64_t(width) * height + 2 * uint64_t(chromaWidth) * layout.chromaRows;
  layout.sampleBytes = static_cast<uint32_t>(2 * samples);
  return layout;
}

std::array<uint8_t, kFrameHeaderSize> encodeFrameHeader(const FrameHeader& h) {
  static constexpr char kMagic[] = "Z8YUV001";
  std::vector<uint8_t> bytes(kMagic, kMagic + 8);
  // 8 magic bytes and 11 fields of 4 make 52; another field needs a larger kFrameHeaderSize, or
  // the copy below overruns.
  for (uint32_t field : {h.width, h.height, h.chroma, h.profile, h.colorRange, h.colorSpace,
                         h.colorPrimaries, h.colorTrc, h.chromaLocation, h.pictType, h.sampleBytes})
    appendBe32(bytes, field);
  std::array<uint8_t, kFrameHeaderSize> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace z8::hevc
