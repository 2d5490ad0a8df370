// The Z8YUV001 decoded-frame record: a 52-byte big-endian header, then Y, Cb and Cr planes of
// 16-bit little-endian samples, row by row, with nothing between rows or planes.
#pragma once

#include <algorithm>

#include "z8/wire/header_fields.h"

namespace z8::wire {

inline constexpr Magic kFrameMagic = {'Z', '8', 'Y', 'U', 'V', '0', '0', '1'};
inline constexpr uint32_t kChroma420 = 420;
inline constexpr uint32_t kChroma422 = 422;

struct FrameHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t chroma = 0;  // 420 or 422
  uint32_t profile = 0;
  // FFmpeg's enumeration values as the frame carried them.
  uint32_t colorRange = 0;
  uint32_t colorSpace = 0;
  uint32_t colorPrimaries = 0;
  uint32_t colorTrc = 0;
  uint32_t chromaLocation = 0;
  uint32_t pictType = 0;
  uint32_t sampleBytes = 0;
};

// Note the colour fields go range, matrix, primaries, transfer.
inline constexpr FieldList<FrameHeader, 11> kFrameFields = {
    &FrameHeader::width,          &FrameHeader::height,     &FrameHeader::chroma,         &FrameHeader::profile,
    &FrameHeader::colorRange,     &FrameHeader::colorSpace, &FrameHeader::colorPrimaries, &FrameHeader::colorTrc,
    &FrameHeader::chromaLocation, &FrameHeader::pictType,   &FrameHeader::sampleBytes};
inline constexpr size_t kFrameHeaderSize = kMagicBytes + bytesOf(kFrameFields);

struct PlaneLayout {
  uint32_t lumaRows = 0;
  uint32_t lumaRowBytes = 0;
  uint32_t chromaRows = 0;  // per chroma plane
  uint32_t chromaRowBytes = 0;
  uint32_t sampleBytes = 0;  // all three planes: the record's sample byte count
  uint32_t lumaBytes() const { return lumaRows * lumaRowBytes; }
  uint32_t chromaBytes() const { return chromaRows * chromaRowBytes; }
};

// Sizes for a w x h picture of at most 16,000,000 pixels; chroma is 420 or 422. Chroma planes are
// half the width rounded up, and half the height rounded up for 4:2:0.
constexpr PlaneLayout planeLayout(uint32_t width, uint32_t height, uint32_t chroma) {
  PlaneLayout layout;
  uint32_t chromaWidth = (width + 1) / 2;
  layout.lumaRows = height;
  layout.lumaRowBytes = 2 * width;
  layout.chromaRows = chroma == kChroma420 ? (height + 1) / 2 : height;
  layout.chromaRowBytes = 2 * chromaWidth;
  // At most 2 x (16,000,000 + 2 x 8,000,000 + the rounding): well inside 32 bits.
  uint64_t samples = uint64_t(width) * height + 2 * uint64_t(chromaWidth) * layout.chromaRows;
  layout.sampleBytes = static_cast<uint32_t>(2 * samples);
  return layout;
}

inline std::array<uint8_t, kFrameHeaderSize> encodeFrameHeader(const FrameHeader& header) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kFrameHeaderSize);
  appendMagic(bytes, kFrameMagic);
  appendFields(bytes, kFrameFields, header);
  std::array<uint8_t, kFrameHeaderSize> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace z8::wire
