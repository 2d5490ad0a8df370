#include "z8/encode/png_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace z8::encode {
namespace {

using Bytes = std::vector<uint8_t>;

// The filters as PNG defines them, byte by byte, and the least sum of magnitudes with ties to
// the lower filter number: what the row filter must match, whatever way it computes them.
Bytes reference(const Bytes& row, const Bytes* above, unsigned bpp) {
  const size_t n = row.size();
  auto up = [&](size_t i) -> int { return above ? (*above)[i] : 0; };
  auto left = [&](size_t i) -> int { return i >= bpp ? row[i - bpp] : 0; };
  auto upLeft = [&](size_t i) -> int { return i >= bpp && above ? (*above)[i - bpp] : 0; };
  Bytes best;
  long bestSum = -1;
  for (uint8_t f = 0; f < 5; ++f) {
    Bytes out = {f};
    long sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const int a = left(i), b = up(i), c = upLeft(i);
      int predicted = 0;
      if (f == 1) predicted = a;
      if (f == 2) predicted = b;
      if (f == 3) predicted = (a + b) / 2;
      if (f == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out.push_back(uint8_t(row[i] - predicted));
      sum += std::abs(int(int8_t(out.back())));
    }
    if (bestSum < 0 || sum < bestSum) best = out, bestSum = sum;
  }
  return best;
}

TEST(PngRowFilter, ChoosesAndFiltersAsTheDefinitionPerRow) {
  std::mt19937 random(11);
  // Row lengths around the 16 bytes filtered at once, and a picture-sized one; RGB and RGBA of
  // both depths.
  const size_t widths[] = {1, 2, 3, 5, 6, 7, 11, 16, 17, 33, 1000};
  const unsigned pixels[] = {3, 4, 6, 8};
  // Kinds of rows: noise, smooth ramps (Sub or Paeth win), rows that repeat the one above (Up),
  // and extremes, where 8-bit arithmetic wraps and Paeth's distances tie.
  enum Kind { noise, ramp, repeat, extremes };
  for (size_t width : widths)
    for (unsigned bpp : pixels)
      for (Kind kind : {noise, ramp, repeat, extremes}) {
        const size_t n = width * bpp;
        std::vector<Bytes> rows(4, Bytes(n));
        for (size_t r = 0; r < rows.size(); ++r)
          for (size_t i = 0; i < n; ++i) {
            switch (kind) {
              case noise: rows[r][i] = uint8_t(random()); break;
              case ramp: rows[r][i] = uint8_t(i / bpp * 3 + r * 5 + (i % bpp) * 40 + random() % 3); break;
              case repeat: rows[r][i] = r ? rows[0][i] : uint8_t(random()); break;
              case extremes: rows[r][i] = (random() % 3 == 0) ? 0 : (random() % 2 ? 255 : 128); break;
            }
          }
        PngRowFilter filter(n, bpp);
        for (size_t r = 0; r < rows.size(); ++r) {
          const Bytes* above = r ? &rows[r - 1] : nullptr;
          Bytes out(n + 1);
          const PngFilter chosen = filter.filter(rows[r].data(), above ? above->data() : nullptr, true, out.data());
          const Bytes expected = reference(rows[r], above, bpp);
          const std::string label = "width " + std::to_string(width) + ", " + std::to_string(bpp) +
                                    " bytes a pixel, kind " + std::to_string(kind) + ", row " + std::to_string(r);
          EXPECT_EQ(unsigned(chosen), unsigned(expected[0])) << label;
          EXPECT_EQ(out, expected) << label;
        }
      }
}

TEST(PngRowFilter, WithoutTheChoiceTakesUpBelowTheFirstRow) {
  const Bytes first = {10, 20, 30, 40, 50, 60}, second = {11, 19, 30, 45, 50, 0};
  PngRowFilter filter(6, 3);
  Bytes out(7);
  EXPECT_EQ(filter.filter(first.data(), nullptr, false, out.data()), PngFilter::none);
  EXPECT_EQ(out, (Bytes{0, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(filter.filter(second.data(), first.data(), false, out.data()), PngFilter::up);
  EXPECT_EQ(out, (Bytes{2, 1, 255, 0, 5, 0, 196}));
}

}  // namespace
}  // namespace z8::encode
