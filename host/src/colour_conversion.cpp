/*
 * Converts planar 10-bit YCbCr with 4:2:0 or 4:2:2 chroma to packed RGB of 8 or 16 bits,
 * optionally rotated by quarter turns. convertToRgb prepares chroma taps and matrix coefficients
 * once; its threads then share them read-only and work through interleaved strips of rows. Each
 * strip has its chroma interpolated vertically, then horizontally, is converted into a scratch
 * buffer, and is copied to its rotated place in the output.
 */
#include "colour_conversion.h"

#include <algorithm>
#include <array>
#include <thread>

namespace z8::host {
namespace {

constexpr uint32_t kStripRows = 32;

// Location 0 counts as left-sited too. verticalTaps reads the same codes on the other axis, where
// 3 and 4 are top, 5 and 6 bottom, and the rest centred.
bool leftSited(uint32_t location) { return location == 0 || location == 1 || location == 3 || location == 5; }

// Along one axis a chroma sample sits either on the even luma sample (co-sited) or halfway
// to the next one (centred); `shift` moves the sitting by half a luma sample (bottom siting).
std::vector<ChromaTap> taps(uint32_t lumaCount, uint32_t chromaCount, bool cosited, bool bottom) {
  std::vector<ChromaTap> out(lumaCount);
  // chromaCount must be at least 1, because the subtraction is unsigned.
  const uint32_t last = chromaCount - 1;
  for (uint32_t x = 0; x < lumaCount; ++x) {
    uint32_t i = std::min(x / 2, last);
    ChromaTap t{i, i, 0};
    bool odd = x % 2;
    if (cosited) {
      // Weights are in quarters and the near sample gets 4 - farWeight. Luma 3 lies midway between
      // chroma 1 and 2, so each gets 2.
      if (odd) t = {i, std::min(i + 1, last), 2};
    } else if (bottom) {
      // Chroma row j sits on luma row 2j+1.
      if (!odd) t = {i, i == 0 ? 0 : i - 1, 2};
    } else {
      // Chroma sample i sits at luma position 2i + 0.5.
      if (odd) t = {i, std::min(i + 1, last), 1};
      else t = {i, i == 0 ? 0 : i - 1, 1};
    }
    // At the borders the neighbour is clamped onto the sample itself. All the weight then goes to
    // one sample, which gives the same sum.
    if (t.near == t.far) t.farWeight = 0;
    out[x] = t;
  }
  return out;
}

struct Coefficients {
  float yOffset, yScale, cScale;
  float crToR, cbToG, crToG, cbToB;
  float outMax;
};

// Limited range maps luma 64..940 to 0..1 (876 steps) and spreads chroma over 896 steps; full
// range uses all 1023. Chroma is centred on 512 later, in the strip loop.
Coefficients coefficientsFor(const ConversionSpec& spec) {
  Coefficients c{};
  if (spec.fullRange) {
    c.yOffset = 0.0f;
    c.yScale = 1.0f / 1023.0f;
    c.cScale = 1.0f / 1023.0f;
  } else {
    c.yOffset = 64.0f;
    c.yScale = 1.0f / 876.0f;
    c.cScale = 1.0f / 896.0f;
  }
  // The three weights sum to 1, and kg is a divisor below, so kr + kb must stay under 1. With kr
  // 0.2126 and kb 0.0722, crToR is 1.5748 and cbToB is 1.8556.
  double kr = spec.weights.kr, kb = spec.weights.kb, kg = 1.0 - kr - kb;
  c.crToR = float(2.0 * (1.0 - kr));
  c.cbToB = float(2.0 * (1.0 - kb));
  c.cbToG = float(2.0 * (1.0 - kb) * kb / kg);
  c.crToG = float(2.0 * (1.0 - kr) * kr / kg);
  c.outMax = spec.outputBits == 8 ? 255.0f : 65535.0f;
  return c;
}

// Holds references to the image, the spec and the output, so all three must outlive it. Its
// methods are const and the row buffers come from the caller, which lets several threads use one
// instance.
struct Converter {
  const YcbcrImage& img;
  const ConversionSpec& spec;
  Coefficients k;
  std::vector<ChromaTap> hTaps, vTaps;
  RgbImage& out;

  // Converts source rows [y0, y1) into `strip` as 16-bit values, then places them.
  void strip(uint32_t y0, uint32_t y1, std::vector<uint16_t>& strip, std::vector<uint32_t>& cbRow,
             std::vector<uint32_t>& crRow) const {
    const uint32_t w = img.width;
    for (uint32_t y = y0; y < y1; ++y) {
      // Vertical pass first, in quarters; the horizontal pass makes sixteenths.
      ChromaTap v = img.chromaFormat == 1 ? vTaps[y] : ChromaTap{y, y, 0};
      const uint16_t* cbNear = img.cb.data() + size_t(v.near) * img.chromaWidth;
      const uint16_t* cbFar = img.cb.data() + size_t(v.far) * img.chromaWidth;
      const uint16_t* crNear = img.cr.data() + size_t(v.near) * img.chromaWidth;
      const uint16_t* crFar = img.cr.data() + size_t(v.far) * img.chromaWidth;
      const uint32_t vn = 4 - v.farWeight, vf = v.farWeight;
      for (uint32_t i = 0; i < img.chromaWidth; ++i) {
        // Samples are 16-bit words, so values above the 10-bit maximum are cut to 1023. The
        // weighted sum reaches at most 4092.
        cbRow[i] = vn * std::min<uint32_t>(cbNear[i], 1023) + vf * std::min<uint32_t>(cbFar[i], 1023);
        crRow[i] = vn * std::min<uint32_t>(crNear[i], 1023) + vf * std::min<uint32_t>(crFar[i], 1023);
      }
      const uint16_t* luma = img.y.data() + size_t(y) * w;
      uint16_t* dst = strip.data() + size_t(y - y0) * w * 3;
      for (uint32_t x = 0; x < w; ++x) {
        const ChromaTap& h = hTaps[x];
        const uint32_t hn = 4 - h.farWeight, hf = h.farWeight;
        // The second set of quarter weights makes the total weight 16. Neutral chroma of 512 gives
        // 2048 in the row buffer and 8192 here; dividing by 16 and subtracting 512 leaves 0.
        float cb = (float(hn * cbRow[h.near] + hf * cbRow[h.far]) * (1.0f / 16.0f) - 512.0f) * k.cScale;
        float cr = (float(hn * crRow[h.near] + hf * crRow[h.far]) * (1.0f / 16.0f) - 512.0f) * k.cScale;
        float yy = (float(std::min<uint32_t>(luma[x], 1023)) - k.yOffset) * k.yScale;
        float rgb[3] = {yy + k.crToR * cr, yy - k.cbToG * cb - k.crToG * cr, yy + k.cbToB * cb};
        // Clamping comes before scaling because out-of-gamut colours would not fit the integer
        // type. Adding 0.5 rounds to nearest: full white becomes 255.5 or 65535.5 and truncates to
        // the maximum.
        for (int c = 0; c < 3; ++c) dst[3 * x + c] = uint16_t(std::clamp(rgb[c], 0.0f, 1.0f) * k.outMax + 0.5f);
      }
    }
    place(y0, y1, strip);
  }

  // Values are already scaled to the output depth, so the 8-bit cast loses nothing. 16-bit samples
  // are stored high byte first: 0x1234 becomes 12 34.
  void put(uint8_t* row, uint32_t x, const uint16_t* rgb) const {
    if (spec.outputBits == 8) {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = uint8_t(rgb[0]), p[1] = uint8_t(rgb[1]), p[2] = uint8_t(rgb[2]);
    } else {
      uint8_t* p = row + size_t(x) * 6;
      for (int c = 0; c < 3; ++c) p[2 * c] = uint8_t(rgb[c] >> 8), p[2 * c + 1] = uint8_t(rgb[c]);
    }
  }

  // Source (x, y) of a w x h image lands, after q quarter turns anticlockwise, at
  // q=1: (y, w-1-x); q=2: (w-1-x, h-1-y); q=3: (h-1-y, x).
  void place(uint32_t y0, uint32_t y1, const std::vector<uint16_t>& strip) const {
    const uint32_t w = img.width, h = img.height;
    const size_t rowBytes = out.rowBytes();
    for (uint32_t y = y0; y < y1; ++y) {
      const uint16_t* src = strip.data() + size_t(y - y0) * w * 3;
      switch (spec.rotation) {
        case 0: {
          uint8_t* row = out.bytes.data() + size_t(y) * rowBytes;
          for (uint32_t x = 0; x < w; ++x) put(row, x, src + 3 * x);
          break;
        }
        case 2: {
          uint8_t* row = out.bytes.data() + size_t(h - 1 - y) * rowBytes;
          for (uint32_t x = 0; x < w; ++x) put(row, w - 1 - x, src + 3 * x);
          break;
        }
        // Quarter turns are not placed row by row; the loop after this one handles them.
        default:
          break;
      }
    }
    if (spec.rotation == 1 || spec.rotation == 3) {
      // Column-wise placement: walk destination rows so each write run stays in one row.
      for (uint32_t x = 0; x < w; ++x) {
        // For a 4 x 3 image, source (0, 0) lands at column 0, row 3 with rotation 1, and at column
        // 2, row 0 with rotation 3.
        uint32_t dy = spec.rotation == 1 ? w - 1 - x : x;
        uint8_t* row = out.bytes.data() + size_t(dy) * rowBytes;
        for (uint32_t y = y0; y < y1; ++y) {
          uint32_t dx = spec.rotation == 1 ? y : h - 1 - y;
          put(row, dx, strip.data() + (size_t(y - y0) * w + x) * 3);
        }
      }
    }
  }
};

}  // namespace

// Codes 9, 1 and 5 select the BT.2020, BT.709 and BT.601 weights. Any other code returns a
// value-initialised LumaWeights.
LumaWeights lumaWeightsFor(uint32_t matrixCoefficients) {
  switch (matrixCoefficients) {
    case 9: return {0.2627, 0.0593};
    case 1: return {0.2126, 0.0722};
    case 5: return {0.299, 0.114};
    default: return {};
  }
}

std::vector<ChromaTap> horizontalTaps(uint32_t lumaWidth, uint32_t chromaWidth, uint32_t location) {
  return taps(lumaWidth, chromaWidth, leftSited(location), false);
}

std::vector<ChromaTap> verticalTaps(uint32_t lumaHeight, uint32_t chromaHeight, uint32_t location) {
  bool top = location == 3 || location == 4;
  bool bottom = location == 5 || location == 6;
  return taps(lumaHeight, chromaHeight, top, bottom);
}

RgbImage convertToRgb(const YcbcrImage& img, const ConversionSpec& spec) {
  RgbImage out;
  bool turned = spec.rotation == 1 || spec.rotation == 3;
  out.width = turned ? img.height : img.width;
  out.height = turned ? img.width : img.height;
  out.bitDepth = spec.outputBits;
  // The size is computed from `out` itself, so its dimensions and depth must be set first. The
  // buffer must also have its final size before the threads start writing into it.
  out.bytes.resize(out.rowBytes() * out.height);

  Converter conv{img, spec, coefficientsFor(spec), horizontalTaps(img.width, img.chromaWidth, spec.chromaLocation),
                 verticalTaps(img.height, img.chromaHeight, spec.chromaLocation), out};
  // Rounds up, so 100 rows make 4 strips and the last holds 4 rows.
  const uint32_t strips = (img.height + kStripRows - 1) / kStripRows;
  // At least one thread, even if 0 is asked for, and no more than there are strips.
  const unsigned threads = std::max(1u, std::min<unsigned>(spec.threads, strips));
  auto work = [&](unsigned index) {
    std::vector<uint16_t> strip(size_t(img.width) * 3 * kStripRows);
    std::vector<uint32_t> cbRow(img.chromaWidth), crRow(img.chromaWidth);
    // Strips interleave across threads; each writes only its own destination pixels.
    for (uint32_t s = index; s < strips; s += threads)
      conv.strip(s * kStripRows, std::min(img.height, (s + 1) * kStripRows), strip, cbRow, crRow);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  // The calling thread takes index 0 itself, so only threads - 1 are started. With 3 threads it
  // converts strips 0, 3, 6 and so on. The joins must finish before `out` is returned.
  work(0);
  for (auto& t : pool) t.join();
  return out;
}

}  // namespace z8::host
