// The Z8YUV001 decoded-frame record: a 52-byte big-endian header, then Y, Cb and Cr planes of
// 16-bit little-endian samples, row by row, with nothing between rows or planes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace z8::hevc {

inline constexpr size_t kFrameHeaderSize = 52;
inline constexpr uint32_t kChroma420 = 420;
inline constexpr uint32_t kChroma422 = 422;

struct PlaneLayout {
  uint32_t lumaRows = 0;
  uint32_t lumaRowBytes = 0;
  uint32_t chromaRows = 0;      // per chroma plane
  uint32_t chromaRowBytes = 0;
  uint32_t sampleBytes = 0;     // all three planes: the record's sample byte count
};

// Sizes for a w × h picture (each side at most 8192); chroma is 420 or 422. Chroma planes are half
// the width rounded up, and half the height rounded up for 4:2:0.
PlaneLayout planeLayout(uint32_t width, uint32_t height, uint32_t chroma);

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

// Fields in record order; note the colour fields go range, matrix, primaries, transfer.
std::array<uint8_t, kFrameHeaderSize> encodeFrameHeader(const FrameHeader& header);

}  // namespace z8::hevc
