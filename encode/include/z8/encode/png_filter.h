// PNG's row filters. Each row is stored as the difference from a prediction; the filter whose
// differences have the smallest sum of magnitudes is usually the one that deflates best (the
// heuristic libpng and FFmpeg use), and choosing per row follows a picture whose content
// changes down its height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z8::encode {

enum class PngFilter : uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Filters rows of `rowBytes` bytes whose pixels are `pixelBytes` wide (3 or 6 for RGB).
class PngRowFilter {
 public:
  PngRowFilter(size_t rowBytes, unsigned pixelBytes);

  // Writes the filter byte and the filtered row, rowBytes + 1 bytes, to `out`. `above` is the
  // row before, or null for the first row of the picture. `leastSum` chooses the filter per row;
  // otherwise every row but the first takes Up.
  PngFilter filter(const uint8_t* row, const uint8_t* above, bool leastSum, uint8_t* out);

 private:
  size_t rowBytes_;
  unsigned pixelBytes_;
  std::vector<uint8_t> zeros_;       // the row above the first
  std::vector<uint8_t> candidates_;  // Sub, Average and Paeth, one row each
};

}  // namespace z8::encode
