#include "z8/encode/png_filter.h"

#include <cstdlib>
#include <cstring>

namespace z8::encode {
namespace {

// The magnitude of a filtered byte read as a signed difference.
inline uint32_t magnitude(uint8_t v) { return uint32_t(std::abs(int(int8_t(v)))); }

uint64_t sumOf(const uint8_t* v, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += magnitude(v[i]);
  return sum;
}

// Written without branches so that the compiler vectorises it.
inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c)), pc = std::abs(int(a) + int(b) - 2 * int(c));
  const uint8_t bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// All four predicting filters at once; the rows do not overlap, which lets the loop vectorise.
void predictAll(const uint8_t* __restrict row, const uint8_t* __restrict up, size_t n, size_t bpp,
                uint8_t* __restrict upOut, uint8_t* __restrict sub, uint8_t* __restrict average,
                uint8_t* __restrict paethOut) {
  for (size_t i = 0; i < bpp; ++i) {
    upOut[i] = uint8_t(row[i] - up[i]);
    sub[i] = row[i];
    average[i] = uint8_t(row[i] - (up[i] >> 1));
    paethOut[i] = uint8_t(row[i] - up[i]);  // the left and upper-left neighbours are 0
  }
  for (size_t i = bpp; i < n; ++i) {
    const uint8_t a = row[i - bpp], b = up[i], c = up[i - bpp];
    upOut[i] = uint8_t(row[i] - b);
    sub[i] = uint8_t(row[i] - a);
    average[i] = uint8_t(row[i] - ((unsigned(a) + b) >> 1));
    paethOut[i] = uint8_t(row[i] - paeth(a, b, c));
  }
}

}  // namespace

PngRowFilter::PngRowFilter(size_t rowBytes, unsigned pixelBytes)
    : rowBytes_(rowBytes), pixelBytes_(pixelBytes), zeros_(rowBytes), candidates_(3 * rowBytes) {}

PngFilter PngRowFilter::filter(const uint8_t* row, const uint8_t* above, bool leastSum, uint8_t* out) {
  const size_t n = rowBytes_, bpp = std::min<size_t>(pixelBytes_, n);
  uint8_t* data = out + 1;
  if (!leastSum) {
    const PngFilter f = above ? PngFilter::up : PngFilter::none;
    out[0] = uint8_t(f);
    if (above)
      for (size_t i = 0; i < n; ++i) data[i] = uint8_t(row[i] - above[i]);
    else
      std::memcpy(data, row, n);
    return f;
  }
  const uint8_t* up = above ? above : zeros_.data();
  uint8_t* sub = candidates_.data();
  uint8_t* average = sub + n;
  uint8_t* paethRow = average + n;
  // Up goes straight to `out`; the others wait in their rows until the choice is made.
  predictAll(row, up, n, bpp, data, sub, average, paethRow);
  struct Candidate {
    PngFilter filter;
    const uint8_t* bytes;
  };
  // In the order of the filter numbers, so that a tie keeps the simpler filter.
  const Candidate candidates[] = {{PngFilter::none, row},
                                  {PngFilter::sub, sub},
                                  {PngFilter::up, data},
                                  {PngFilter::average, average},
                                  {PngFilter::paeth, paethRow}};
  const Candidate* best = &candidates[0];
  uint64_t bestSum = sumOf(row, n);
  for (const Candidate& c : candidates) {
    if (c.bytes == row) continue;
    const uint64_t sum = sumOf(c.bytes, n);
    if (sum < bestSum) best = &c, bestSum = sum;
  }
  out[0] = uint8_t(best->filter);
  if (best->bytes != data) std::memcpy(data, best->bytes, n);
  return best->filter;
}

}  // namespace z8::encode
