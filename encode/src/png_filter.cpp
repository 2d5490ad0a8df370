#include "z8/encode/png_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace z8::encode {
namespace {

// The magnitude of a filtered byte read as a signed difference.
inline uint32_t magnitude(uint8_t v) { return uint32_t(std::abs(int(int8_t(v)))); }

inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c)), pc = std::abs(int(a) + int(b) - 2 * int(c));
  const uint8_t bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// The candidates' sums of magnitudes, in the order of the filter numbers.
struct Sums {
  uint64_t of[5] = {};
};

// Bytes [from, to) of the four predicting filters, one at a time, and their sums.
void predictBytes(const uint8_t* row, const uint8_t* up, size_t from, size_t to, size_t bpp, uint8_t* upOut,
                  uint8_t* sub, uint8_t* average, uint8_t* paethOut, Sums& sums) {
  for (size_t i = from; i < to; ++i) {
    // Left of the row's first pixel, the neighbours are 0.
    const uint8_t a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
    upOut[i] = uint8_t(row[i] - b);
    sub[i] = uint8_t(row[i] - a);
    average[i] = uint8_t(row[i] - ((unsigned(a) + b) >> 1));
    paethOut[i] = uint8_t(row[i] - paeth(a, b, c));
    sums.of[0] += magnitude(row[i]);
    sums.of[1] += magnitude(sub[i]);
    sums.of[2] += magnitude(upOut[i]);
    sums.of[3] += magnitude(average[i]);
    sums.of[4] += magnitude(paethOut[i]);
  }
}

#if defined(__SSE2__)
// |(int8) v| summed over 16 bytes into two 64-bit lanes: v ^ 0x80 is v + 128 unsigned, whose
// distance from 128 is the magnitude.
inline __m128i magnitudes(__m128i v, __m128i bias) { return _mm_sad_epu8(_mm_xor_si128(v, bias), bias); }

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Paeth's prediction of eight samples widened to 16 bits.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
  const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  const __m128i bc = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
  return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bc));
}

// Sixteen bytes at a time from `from` on, which is at least one pixel into the row; answers
// where the bytes left for predictBytes start.
size_t predictVectors(const uint8_t* row, const uint8_t* up, size_t from, size_t n, size_t bpp, uint8_t* upOut,
                      uint8_t* sub, uint8_t* average, uint8_t* paethOut, Sums& sums) {
  const __m128i bias = _mm_set1_epi8(char(0x80)), one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  __m128i sNone = zero, sSub = zero, sUp = zero, sAverage = zero, sPaeth = zero;
  size_t i = from;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i - bpp));
    const __m128i u = _mm_sub_epi8(x, b), s = _mm_sub_epi8(x, a);
    // The rounded-up mean less the bit it rounded up: (a + b) >> 1.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    const __m128i v = _mm_sub_epi8(x, mean);
    const __m128i lo = paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    const __m128i p = _mm_sub_epi8(x, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upOut + i), u);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sub + i), s);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(average + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(paethOut + i), p);
    sNone = _mm_add_epi64(sNone, magnitudes(x, bias));
    sSub = _mm_add_epi64(sSub, magnitudes(s, bias));
    sUp = _mm_add_epi64(sUp, magnitudes(u, bias));
    sAverage = _mm_add_epi64(sAverage, magnitudes(v, bias));
    sPaeth = _mm_add_epi64(sPaeth, magnitudes(p, bias));
  }
  const __m128i all[5] = {sNone, sSub, sUp, sAverage, sPaeth};
  for (int f = 0; f < 5; ++f) {
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), all[f]);
    sums.of[f] += lanes[0] + lanes[1];
  }
  return i;
}
#endif

// All four predicting filters at once, and every candidate's sum, None's included.
Sums predictAll(const uint8_t* row, const uint8_t* up, size_t n, size_t bpp, uint8_t* upOut, uint8_t* sub,
                uint8_t* average, uint8_t* paethOut) {
  Sums sums;
  const size_t head = std::min(bpp, n);
  predictBytes(row, up, 0, head, bpp, upOut, sub, average, paethOut, sums);
  size_t at = head;
#if defined(__SSE2__)
  at = predictVectors(row, up, head, n, bpp, upOut, sub, average, paethOut, sums);
#endif
  predictBytes(row, up, at, n, bpp, upOut, sub, average, paethOut, sums);
  return sums;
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
  const Sums sums = predictAll(row, up, n, bpp, data, sub, average, paethRow);
  const uint8_t* rows[5] = {row, sub, data, average, paethRow};
  // In the order of the filter numbers, so that a tie keeps the simpler filter.
  unsigned best = 0;
  for (unsigned f = 1; f < 5; ++f)
    if (sums.of[f] < sums.of[best]) best = f;
  out[0] = uint8_t(best);
  if (rows[best] != data) std::memcpy(data, rows[best], n);
  return PngFilter(best);
}

}  // namespace z8::encode
