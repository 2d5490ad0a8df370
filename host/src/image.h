// Pictures inside the host: decoded Y'CbCr planes of the whole image, and the R'G'B' result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z8::host {

// 10-bit codes, planes tightly packed; chroma is half width (rounded up), and half height
// for 4:2:0 (rounded up).
struct YcbcrImage {
  uint32_t width = 0, height = 0;
  uint32_t chromaFormat = 1;  // 1 (4:2:0) or 2 (4:2:2)
  uint32_t chromaWidth = 0, chromaHeight = 0;
  std::vector<uint16_t> y, cb, cr;

  static YcbcrImage blank(uint32_t width, uint32_t height, uint32_t chromaFormat);
};

// Interleaved R'G'B' rows as PNG stores them: 8-bit samples, or 16-bit big-endian.
struct RgbImage {
  uint32_t width = 0, height = 0;
  unsigned bitDepth = 16;
  std::vector<uint8_t> bytes;

  size_t rowBytes() const { return size_t(width) * 3 * (bitDepth / 8); }
};

}  // namespace z8::host
