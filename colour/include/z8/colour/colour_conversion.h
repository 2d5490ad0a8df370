// Y'CbCr to non-linear R'G'B': chroma upsampling, the matrix, the range, and the rotation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "z8/picture/image.h"

namespace z8::colour {

// Kr and Kb of an H.273 matrix: 9 (BT.2020 non-constant luminance), 1 (BT.709), 5 (BT.601).
struct LumaWeights {
  double kr = 0, kb = 0;
};
LumaWeights lumaWeightsFor(uint32_t matrixCoefficients);

// One upsampled chroma value from two neighbouring chroma samples: (4 - w) * near + w * far,
// over 4. Quarter weights are exact for every sample siting of 4:2:0 and 4:2:2.
struct ChromaTap {
  uint32_t near = 0, far = 0;
  uint32_t farWeight = 0;  // in quarters, 0 to 3
};

// Chroma sample location as decoders report it: 0 unspecified (taken as left), 1 left,
// 2 center, 3 top-left, 4 top, 5 bottom-left, 6 bottom.
std::vector<ChromaTap> horizontalTaps(uint32_t lumaWidth, uint32_t chromaWidth, uint32_t location);
// For 4:2:0; 4:2:2 has one chroma row per luma row.
std::vector<ChromaTap> verticalTaps(uint32_t lumaHeight, uint32_t chromaHeight, uint32_t location);

struct ConversionOptions {
  LumaWeights weights;
  bool fullRange = false;
  uint32_t chromaLocation = 0;
  uint32_t rotation = 0;     // quarter turns anticlockwise
  unsigned outputBits = 16;  // 16 or 8
  unsigned threads = 1;
};

picture::RgbImage convertToRgb(const picture::PlaneSource& image, const ConversionOptions& options);

// The same conversion as non-linear R'G'B' floats in [0, 1], one source row at a time, before
// rotation (`rotation`, `outputBits` and `threads` are not used). One reader per thread.
class SignalRows {
 public:
  SignalRows(const picture::PlaneSource& image, const ConversionOptions& options);
  ~SignalRows();
  // `rgb` receives three floats per pixel, R', G', B', for `image.width` pixels.
  void row(uint32_t y, float* rgb);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace z8::colour
