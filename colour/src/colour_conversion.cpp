#include "z8/colour/colour_conversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "z8/hif/cicp.h"
#include "z8/base/thread_share.h"

namespace z8::colour {
namespace {

constexpr uint32_t kStripRows = 32;

bool leftSited(uint32_t location) { return location == 0 || location == 1 || location == 3 || location == 5; }

// Along one axis a chroma sample sits either on the even luma sample (co-sited) or halfway
// to the next one (centred); `shift` moves the sitting by half a luma sample (bottom siting).
std::vector<ChromaTap> taps(uint32_t lumaCount, uint32_t chromaCount, bool cosited, bool bottom) {
  std::vector<ChromaTap> out(lumaCount);
  const uint32_t last = chromaCount - 1;
  for (uint32_t x = 0; x < lumaCount; ++x) {
    uint32_t i = std::min(x / 2, last);
    ChromaTap t{i, i, 0};
    bool odd = x % 2;
    if (cosited) {
      if (odd) t = {i, std::min(i + 1, last), 2};
    } else if (bottom) {
      // Chroma row j sits on luma row 2j+1.
      if (!odd) t = {i, i == 0 ? 0 : i - 1, 2};
    } else {
      // Chroma sample i sits at luma position 2i + 0.5.
      if (odd)
        t = {i, std::min(i + 1, last), 1};
      else
        t = {i, i == 0 ? 0 : i - 1, 1};
    }
    if (t.near == t.far) t.farWeight = 0;
    out[x] = t;
  }
  return out;
}

struct Coefficients {
  float yOffset, yScale;
  float cScale;  // per sixteenth of a chroma code
  float crToR, cbToG, crToG, cbToB;
  float outMax;
};

Coefficients coefficientsFor(const ConversionOptions& options) {
  Coefficients c{};
  if (options.fullRange) {
    c.yOffset = 0.0f;
    c.yScale = 1.0f / 1023.0f;
    c.cScale = 1.0f / (16.0f * 1023.0f);
  } else {
    c.yOffset = 64.0f;
    c.yScale = 1.0f / 876.0f;
    c.cScale = 1.0f / (16.0f * 896.0f);
  }
  double kr = options.weights.kr, kb = options.weights.kb, kg = 1.0 - kr - kb;
  c.crToR = float(2.0 * (1.0 - kr));
  c.cbToB = float(2.0 * (1.0 - kb));
  c.cbToG = float(2.0 * (1.0 - kb) * kb / kg);
  c.crToG = float(2.0 * (1.0 - kr) * kr / kg);
  c.outMax = options.outputBits == 8 ? 255.0f : 65535.0f;
  return c;
}

struct Converter {
  const picture::PlaneSource& img;
  const ConversionOptions& options;
  Coefficients k;
  std::vector<ChromaTap> vTaps;
  bool cosited_;
  picture::RgbImage& out;

  struct Scratch {
    std::vector<uint16_t> luma, cbNear, crNear, cbFar, crFar;
    std::vector<float> cbPadded, crPadded, cb, cr;
    std::vector<uint32_t> r, g, b;
    explicit Scratch(const picture::PlaneSource& img)
        : luma(img.width),
          cbNear(img.chromaWidth),
          crNear(img.chromaWidth),
          cbFar(img.chromaWidth),
          crFar(img.chromaWidth),
          cbPadded(img.chromaWidth + 2),
          crPadded(img.chromaWidth + 2),
          cb(img.width + 1),
          cr(img.width + 1),
          r(img.width),
          g(img.width),
          b(img.width) {}
  };

  // Horizontal upsampling of one chroma row (values in quarters, one sample of padding on
  // each side that repeats the edge) into `out` (one value per luma sample, centred, scaled).
  void upsampleRow(const float* padded, float* out) const {
    const uint32_t cw = img.chromaWidth;
    const float scale = k.cScale;
    if (cosited_) {
      // Chroma sample i sits on luma sample 2i; 2i+1 lies halfway to the next one.
      for (uint32_t i = 0; i < cw; ++i) {
        float here = padded[i + 1], next = padded[i + 2];
        out[2 * i] = (4.0f * here - 8192.0f) * scale;
        out[2 * i + 1] = (2.0f * here + 2.0f * next - 8192.0f) * scale;
      }
    } else {
      // Chroma sample i sits halfway between luma samples 2i and 2i+1.
      for (uint32_t i = 0; i < cw; ++i) {
        float here = padded[i + 1];
        out[2 * i] = (3.0f * here + padded[i] - 8192.0f) * scale;
        out[2 * i + 1] = (3.0f * here + padded[i + 2] - 8192.0f) * scale;
      }
    }
  }

  // The first chroma row that source rows from `y` on read; the taps only move down the
  // picture, and one row's margin spares any doubt.
  uint32_t firstChromaRow(uint32_t y) const {
    if (img.chromaFormat != 1) return y;
    const ChromaTap& v = vTaps[y];
    const uint32_t first = std::min(v.near, v.far);
    return first > 0 ? first - 1 : 0;
  }

  // One source row's luma codes and centred, scaled chroma in s.luma, s.cb and s.cr.
  void upsampledRow(uint32_t y, Scratch& s) const {
    const uint32_t cw = img.chromaWidth;
    // Vertical pass in quarters.
    ChromaTap v = img.chromaFormat == 1 ? vTaps[y] : ChromaTap{y, y, 0};
    img.chromaRows(v.near, s.cbNear.data(), s.crNear.data());
    const float vn = float(4 - v.farWeight), vf = float(v.farWeight);
    if (v.farWeight != 0) img.chromaRows(v.far, s.cbFar.data(), s.crFar.data());
    const uint16_t* cbFar = v.farWeight ? s.cbFar.data() : s.cbNear.data();
    const uint16_t* crFar = v.farWeight ? s.crFar.data() : s.crNear.data();
    float* cbP = s.cbPadded.data();
    float* crP = s.crPadded.data();
    for (uint32_t i = 0; i < cw; ++i) {
      cbP[i + 1] = vn * float(std::min<uint16_t>(s.cbNear[i], 1023)) + vf * float(std::min<uint16_t>(cbFar[i], 1023));
      crP[i + 1] = vn * float(std::min<uint16_t>(s.crNear[i], 1023)) + vf * float(std::min<uint16_t>(crFar[i], 1023));
    }
    cbP[0] = cbP[1], cbP[cw + 1] = cbP[cw];
    crP[0] = crP[1], crP[cw + 1] = crP[cw];
    upsampleRow(cbP, s.cb.data());
    upsampleRow(crP, s.cr.data());

    img.lumaRow(y, s.luma.data());
  }

  // One source row as R'G'B' output codes in the planar rows s.r, s.g, s.b. Each pass is a
  // plain loop over arrays so that the compiler can vectorise it.
  void row(uint32_t y, Scratch& s) const {
    const uint32_t w = img.width;
    upsampledRow(y, s);
    const float* __restrict cb = s.cb.data();
    const float* __restrict cr = s.cr.data();
    const uint16_t* __restrict luma = s.luma.data();
    uint32_t* __restrict outR = s.r.data();
    uint32_t* __restrict outG = s.g.data();
    uint32_t* __restrict outB = s.b.data();
    const Coefficients c = k;
    for (uint32_t x = 0; x < w; ++x) {
      float yy = (float(std::min<uint16_t>(luma[x], 1023)) - c.yOffset) * c.yScale;
      float r = yy + c.crToR * cr[x];
      float g = yy - c.cbToG * cb[x] - c.crToG * cr[x];
      float b = yy + c.cbToB * cb[x];
      r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
      g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
      b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
      outR[x] = uint32_t(int(r * c.outMax + 0.5f));
      outG[x] = uint32_t(int(g * c.outMax + 0.5f));
      outB[x] = uint32_t(int(b * c.outMax + 0.5f));
    }
  }

  // Pixels [from, from + count) of the planar rows into the picture from pixel index `at`
  // on, stepping `step` pixels (-1: a half turn writes rows backwards).
  void store(const Scratch& s, uint32_t from, uint32_t count, size_t at, ptrdiff_t step) const {
    const uint32_t* r = s.r.data() + from;
    const uint32_t* g = s.g.data() + from;
    const uint32_t* b = s.b.data() + from;
    const ptrdiff_t stride = 3 * step;
    if (options.outputBits == 8) {
      uint8_t* __restrict dst = out.bytes.data() + 3 * at;
      for (uint32_t x = 0; x < count; ++x, dst += stride)
        dst[0] = uint8_t(r[x]), dst[1] = uint8_t(g[x]), dst[2] = uint8_t(b[x]);
    } else {
      // PNG samples are big-endian.
      uint16_t* __restrict dst = out.words.data() + 3 * at;
      for (uint32_t x = 0; x < count; ++x, dst += stride) {
        dst[0] = __builtin_bswap16(uint16_t(r[x]));
        dst[1] = __builtin_bswap16(uint16_t(g[x]));
        dst[2] = __builtin_bswap16(uint16_t(b[x]));
      }
    }
  }

  // A half turn writes rows backwards. A quarter turn makes source rows destination columns; the
  // strip's rows own neighbouring columns, so the destination lines they touch stay in cache from
  // one row of the strip to the next.
  void strip(uint32_t y0, uint32_t y1, Scratch& s) const {
    const picture::QuarterTurns turn{img.width, img.height, options.rotation};
    for (uint32_t y = y0; y < y1; ++y) {
      row(y, s);
      store(s, 0, img.width, turn.at(0, y), turn.step());
    }
  }
};

}  // namespace

LumaWeights lumaWeightsFor(uint32_t matrixCoefficients) {
  switch (matrixCoefficients) {
    case hif::cicp::kMatrixBt2020: return {0.2627, 0.0593};
    case hif::cicp::kMatrixBt709: return {0.2126, 0.0722};
    case hif::cicp::kMatrixBt601: return {0.299, 0.114};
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

picture::RgbImage convertToRgb(const picture::PlaneSource& img, const ConversionOptions& options) {
  picture::RgbImage out;
  const picture::QuarterTurns turn{img.width, img.height, options.rotation};
  out.allocate(turn.width(), turn.height(), options.outputBits);

  Converter conv{img,
                 options,
                 coefficientsFor(options),
                 verticalTaps(img.height, img.chromaHeight, options.chromaLocation),
                 leftSited(options.chromaLocation),
                 out};
  const uint32_t strips = (img.height + kStripRows - 1) / kStripRows;
  const unsigned threads = std::max(1u, std::min<unsigned>(options.threads, strips));
  // Strips are taken in order; once every strip above a row is done, the source hears which
  // rows it will not be asked for again, so that it can free them while the rest converts.
  // No strip is taken far below one still converting, which would keep both the samples and
  // the picture whole in memory.
  const uint32_t ahead = 2 * threads;
  std::atomic<uint32_t> next{0};
  std::mutex mutex;
  std::condition_variable passed;
  std::vector<bool> done(strips);
  uint32_t doneAbove = 0;
  auto work = [&] {
    Converter::Scratch scratch(img);
    for (uint32_t s; (s = next++) < strips;) {
      {
        std::unique_lock lock(mutex);
        passed.wait(lock, [&] { return s < doneAbove + ahead; });
      }
      // Each strip writes only its own destination pixels.
      conv.strip(s * kStripRows, std::min(img.height, (s + 1) * kStripRows), scratch);
      std::lock_guard lock(mutex);
      done[s] = true;
      const uint32_t before = doneAbove;
      while (doneAbove < strips && done[doneAbove]) ++doneAbove;
      if (doneAbove == before) continue;
      const uint32_t y = std::min(img.height, doneAbove * kStripRows);
      img.passed(y, y == img.height ? img.chromaHeight : conv.firstChromaRow(y));
      passed.notify_all();
    }
  };
  runOnThreads(threads, [&](size_t) { work(); });
  return out;
}

struct SignalRows::State {
  picture::RgbImage unused;
  Converter conv;
  Converter::Scratch scratch;
  State(const picture::PlaneSource& img, const ConversionOptions& options)
      : conv{img,
             options,
             coefficientsFor(options),
             verticalTaps(img.height, img.chromaHeight, options.chromaLocation),
             leftSited(options.chromaLocation),
             unused},
        scratch(img) {}
};

SignalRows::SignalRows(const picture::PlaneSource& image, const ConversionOptions& options)
    : state_(std::make_unique<State>(image, options)) {}

SignalRows::~SignalRows() = default;

void SignalRows::row(uint32_t y, float* rgb) {
  const Converter& conv = state_->conv;
  Converter::Scratch& s = state_->scratch;
  conv.upsampledRow(y, s);
  const float* __restrict cb = s.cb.data();
  const float* __restrict cr = s.cr.data();
  const uint16_t* __restrict luma = s.luma.data();
  float* __restrict out = rgb;
  const Coefficients c = conv.k;
  for (uint32_t x = 0, w = conv.img.width; x < w; ++x) {
    float yy = (float(std::min<uint16_t>(luma[x], 1023)) - c.yOffset) * c.yScale;
    float r = yy + c.crToR * cr[x];
    float g = yy - c.cbToG * cb[x] - c.crToG * cr[x];
    float b = yy + c.cbToB * cb[x];
    out[3 * x] = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    out[3 * x + 1] = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
    out[3 * x + 2] = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
  }
}

}  // namespace z8::colour
