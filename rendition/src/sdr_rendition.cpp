#include "z8/rendition/sdr_rendition.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "z8/encode/gain_map_jpeg.h"
#include "z8/colour/light_level.h"
#include "z8/base/stage_clock.h"
#include "z8/base/thread_share.h"

namespace z8::rendition {
namespace {

using Floats = std::vector<float, picture::UninitialisedAllocator<float>>;

std::string describe(DispatchCode code, bool p3) {
  std::string entry = p3 ? "z8_hdr_dispatch_p3" : "z8_hdr_dispatch";
  switch (code) {
    case DispatchCode::noHandle: return entry + " returned 1 (no handle)";
    case DispatchCode::refused: return entry + " returned 2 (refused the call)";
    case DispatchCode::gpuFailed: return entry + " returned 3 (the GPU did not finish)";
    default: return entry + " returned " + std::to_string(int32_t(code));
  }
}

// What the library's formulas can give, with room for float rounding: a peak within PQ's range of
// light, SDR values within [0, 1] and a ratio that is a number. Anything else comes from a broken
// library, not from a picture, and must not be written or printed as one.
constexpr float kMostPeak = 10'000.0f * (1.0f + 1.0f / 1024);
constexpr float kSdrSlack = 1.0f / 1024;

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

// The first value of a conversion pass's results that no pixel can give, if any.
std::optional<float> firstImpossible(const float* results, uint32_t count) {
  for (const float* e = results; e < results + 4 * size_t(count); e += 4) {
    for (int c = 0; c < 3; ++c)
      if (!(e[c] >= -kSdrSlack && e[c] <= 1.0f + kSdrSlack)) return e[c];
    if (std::isnan(e[3])) return e[3];
  }
  return std::nullopt;
}

Failure failed(const std::string& call) { return {ExitStatus::computeFailed, "z8_hdr_compute: " + call + "."}; }

// The peak pass needs only the pixels that can hold the image's brightest light. The host
// estimates each pixel's PQ luminance from a table of the decoding (4,096 steps, linear between
// them: within 0.03 % of it wherever the light is above 0.001 cd/m2) and gives the library only
// the pixels within 1 % (and 0.01 cd/m2) of the brightest estimate seen so far; the library
// measures those exactly, so the peak is the one its pass over every pixel gives. A picture of
// one flat light sends every pixel, as a pass over all of them would.
constexpr int kEstimateSteps = 4096;
constexpr float kEstimateMargin = 0.01f, kEstimateFloor = 0.01f;
constexpr uint32_t kCandidateBatch = ComputeLibrary::kMaxBatch / 4;

const std::vector<float>& pqLightTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kEstimateSteps + 2);
    for (int i = 0; i <= kEstimateSteps; ++i) t[size_t(i)] = float(colour::pqToLight(double(i) / kEstimateSteps));
    t[kEstimateSteps + 1] = t[kEstimateSteps];  // so that E = 1 interpolates within the table
    return t;
  }();
  return table;
}

float estimatedLuminance(const std::vector<float>& table, const float* e) {
  constexpr float k2020[3] = {0.2627f, 0.6780f, 0.0593f};
  float y = 0;
  for (int c = 0; c < 3; ++c) {
    const float at = std::clamp(e[c], 0.0f, 1.0f) * kEstimateSteps;  // NaN clamps to 0 here
    const auto i = size_t(at);
    y += k2020[c] * (table[i] + (table[i + 1] - table[i]) * (at - float(i)));
  }
  return std::isnan(e[0] + e[1] + e[2]) ? INFINITY : y;  // a pixel that is no number is always sent
}

// A unit of work: whole source rows of at most one batch of pixels (one row when a row alone is
// larger). Each handle's thread takes the next unit, converts its rows to floats and dispatches
// them, so that one handle's float conversion, upload and wait overlap the others' shaders.
class Units {
 public:
  // Each handle's thread converts its unit with helpers where there are threads to spare: a
  // handle's thread alone left most of the processors idle while the others waited on their
  // devices.
  Units(const SignalSource& image, std::span<ComputeLibrary* const> compute, unsigned threads)
      : image_(image),
        rowsPerUnit_(rowsPerBatch(image.width, image.height)),
        units_(renditionBatches(image.width, image.height)) {
    const size_t handles = std::max<size_t>(1, std::min<size_t>(compute.size(), units_));
    const size_t share = std::max<size_t>(1, threads / handles);
    for (size_t i = 0; i < handles; ++i)
      workers_.push_back(std::make_unique<Worker>(image, *compute[i], rowsPerUnit_, share));
  }

  size_t handles() const { return workers_.size(); }

  // Runs `use(handle, y0, y1, floats)` for every unit, the handles' threads at once, until all
  // are done or one answers false (its message then in `error`). The seconds spent converting
  // to floats are added to `floatSeconds`, as a share of the wall time.
  template <class Use>
  bool each(double& floatSeconds, std::string& error, Use use) {
    std::atomic<uint32_t> next = 0;
    std::atomic<bool> stop = false;
    std::mutex guard;
    auto work = [&](size_t index) {
      Worker& w = *workers_[index];
      for (uint32_t unit = next++; unit < units_ && !stop; unit = next++) {
        const uint32_t y0 = unit * rowsPerUnit_, y1 = std::min(image_.height, y0 + rowsPerUnit_);
        auto start = Clock::now();
        w.inShares(y1 - y0, [&](size_t k, uint32_t from, uint32_t to) {
          for (uint32_t y = y0 + from; y < y0 + to; ++y)
            w.rows[k]->row(y, w.floats.data() + size_t(y - y0) * image_.width * 3);
        });
        w.floatSeconds += since(start);
        std::string why;
        if (!use(w, y0, y1, w.floats.data(), why)) {
          std::lock_guard lock(guard);
          if (!stop.exchange(true)) error = why;
          return;
        }
      }
    };
    runOnThreads(workers_.size(), work);
    double sum = 0;
    for (auto& w : workers_) sum += std::exchange(w->floatSeconds, 0.0);
    floatSeconds += sum / double(workers_.size());
    return !stop;
  }

  struct Worker {
    Worker(const SignalSource& image, ComputeLibrary& library, uint32_t rowCount, size_t share)
        : compute(library), floats(size_t(rowCount) * image.width * 3) {
      for (size_t k = 0; k < share; ++k) rows.push_back(image.reader());
    }
    // Runs f(k, first, end) over [0, n) in contiguous shares, one reader each, on this thread and
    // its helpers.
    template <class F>
    void inShares(size_t n, F f) {
      const size_t shares = std::max<size_t>(1, std::min(rows.size(), n / 4));
      runOnThreads(shares, [&](size_t k) { f(k, uint32_t(n * k / shares), uint32_t(n * (k + 1) / shares)); });
    }
    std::vector<std::unique_ptr<SignalSource::Reader>> rows;  // one per helper
    ComputeLibrary& compute;
    Floats floats;
    std::vector<float> result;
    ComputeTimings timings;
    double floatSeconds = 0;
    uint64_t dispatches = 0;
    float peak = 0.0f;
    // The peak pass's estimates of a unit, and the pixels waiting to be measured.
    std::vector<float> estimates;
    Floats candidates;
    uint32_t waiting = 0;
    float brightestEstimate = -INFINITY;
  };

  std::vector<std::unique_ptr<Worker>>& workers() { return workers_; }

 private:
  const SignalSource& image_;
  const uint32_t rowsPerUnit_;
  const uint32_t units_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

// Ratios wait for the image's range in 16 bits over [-16, 16) log2 units, half the room of floats:
// the library's ratios lie within about -6 and 12, and 1/2048 is far below a gain-map step.
constexpr float kRatioLow = -16.0f, kRatioSteps = 2048.0f;

uint16_t ratioWord(float ratio) {
  float t = (ratio - kRatioLow) * kRatioSteps + 0.5f;
  if (!(t > 0.0f)) return 0;  // also NaN
  return t >= 65535.0f ? 65535 : uint16_t(t);
}

float ratioOfWord(uint16_t word) { return kRatioLow + float(word) / kRatioSteps; }

// The Display-P3 shader's ratio is the tone map's compression alone (HDR = SDR * 2^ratio): 0 at
// black and the curve's whole compression just above it, so that a map of a dark picture flips
// between the two in its noise. The map takes the BT.709 shader's rule for both: log2 of the
// (luminance + 1/64) ratio, here from the SDR pixel's Display-P3 luminance and the HDR luminance
// that the shader's ratio gives it.
constexpr float kRatioOffset = 1.0f / 64;
constexpr float kP3Luminance[3] = {0.22897456f, 0.69173855f, 0.07928691f};
constexpr int kSrgbSteps = 4096;

const std::vector<float>& srgbLightTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kSrgbSteps + 2);
    for (int i = 0; i <= kSrgbSteps; ++i) {
      const double e = double(i) / kSrgbSteps;
      t[size_t(i)] = float(e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4));
    }
    t[kSrgbSteps + 1] = t[kSrgbSteps];  // so that 1 interpolates within the table
    return t;
  }();
  return table;
}

float offsetRatio(const std::vector<float>& table, const float* e) {
  float sdr = 0;
  for (int c = 0; c < 3; ++c) {
    const float at = std::clamp(e[c], 0.0f, 1.0f) * kSrgbSteps;
    const auto i = size_t(at);
    sdr += kP3Luminance[c] * (table[i] + (table[i + 1] - table[i]) * (at - float(i)));
  }
  return std::log2((sdr * std::exp2(e[3]) + kRatioOffset) / (sdr + kRatioOffset));
}

uint8_t code8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return uint8_t(int(v * 255.0f + 0.5f));
}

// The ratio of a picture whose light changes slowly changes slowly too, and a map a few times
// smaller per side, which a reader scales back up, holds it in a fraction of the bytes; a
// picture with fine texture under a global tone curve has a ratio as fine as its texture. So
// the map's size is chosen by measurement: the smallest of quarter, half and full size per side
// whose scaled-up ratio stays within kGainMapTolerance of every pixel's own ratio for 99 % of
// the pixels. Each map pixel is the mean ratio of its block (cropped at the last column and
// row), which also takes the pixel noise out of the ratio that JPEG would spend its bytes on.
struct BlockMeans {
  uint32_t scale, width, height;
  std::vector<float> means;

  // Where pixel p of a line of n pixels falls between the centres of the blocks of a line of
  // `blocks`: the two blocks and the weight of the second. The same for every row (column), so
  // worked out once per line.
  struct Taps {
    std::vector<uint32_t> first, second;
    std::vector<float> weight;
  };
  Taps taps(uint32_t n, uint32_t blocks) const {
    Taps t{std::vector<uint32_t>(n), std::vector<uint32_t>(n), std::vector<float>(n)};
    for (uint32_t p = 0; p < n; ++p) {
      const float at = std::clamp((float(p) + 0.5f) / float(scale) - 0.5f, 0.0f, float(blocks - 1));
      t.first[p] = uint32_t(at);
      t.second[p] = std::min(t.first[p] + 1, blocks - 1);
      t.weight[p] = at - float(t.first[p]);
    }
    return t;
  }

  // The map scaled up to row y of a w-pixel-wide picture: bilinear between the centres of the
  // blocks.
  void row(uint32_t y, const Taps& columns, const Taps& rows, uint32_t w, float* out) const {
    const float* top = means.data() + size_t(rows.first[y]) * width;
    const float* bottom = means.data() + size_t(rows.second[y]) * width;
    const float fv = rows.weight[y];
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t u0 = columns.first[x], u1 = columns.second[x];
      const float fu = columns.weight[x];
      out[x] = (top[u0] * (1 - fu) + top[u1] * fu) * (1 - fv) + (bottom[u0] * (1 - fu) + bottom[u1] * fu) * fv;
    }
  }
};

// Runs f(first, end) over [0, n) in shares on up to `threads` threads.
template <class F>
void inShares(uint32_t n, unsigned threads, F f) {
  const unsigned shares = std::max(1u, std::min(threads, n / 16));
  runOnThreads(shares, [&](size_t t) { f(uint32_t(n * t / shares), uint32_t(n * (t + 1) / shares)); });
}

BlockMeans blockMeans(const picture::PixelWords& ratios, uint32_t w, uint32_t h, uint32_t s, unsigned threads) {
  BlockMeans b{s, (w + s - 1) / s, (h + s - 1) / s, {}};
  b.means.resize(size_t(b.width) * b.height);
  inShares(b.height, threads, [&](uint32_t from, uint32_t to) {
    for (uint32_t my = from; my < to; ++my)
      for (uint32_t mx = 0; mx < b.width; ++mx) {
        const uint32_t x1 = std::min(w, (mx + 1) * s), y1 = std::min(h, (my + 1) * s);
        float sum = 0;
        for (uint32_t y = my * s; y < y1; ++y)
          for (uint32_t x = mx * s; x < x1; ++x) sum += ratioOfWord(ratios[size_t(y) * w + x]);
        b.means[size_t(my) * b.width + mx] = sum / float((x1 - mx * s) * (y1 - my * s));
      }
  });
  return b;
}

// Whether the scaled-up map, at(x, y), is within the tolerance of 99 % of the pixels' ratios.
bool closeEnough(const BlockMeans& map, const picture::PixelWords& ratios, uint32_t w, uint32_t h, unsigned threads) {
  std::atomic<uint64_t> far{0};
  const BlockMeans::Taps columns = map.taps(w, map.width), rows = map.taps(h, map.height);
  inShares(h, threads, [&](uint32_t from, uint32_t to) {
    uint64_t count = 0;
    std::vector<float> scaled(w);
    for (uint32_t y = from; y < to; ++y) {
      map.row(y, columns, rows, w, scaled.data());
      const uint16_t* words = ratios.data() + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) count += std::abs(scaled[x] - ratioOfWord(words[x])) > kGainMapTolerance;
    }
    far += count;
  });
  return far.load() * 100 <= uint64_t(w) * h;
}

// JPEG qualities tried for the map, lowest first. Most of a map's bytes go to the fine texture of
// its ratio, much of which lies within the tolerance: the first quality whose decoded map still
// meets it is kept. Few steps, since each costs a coding and a decoding of the map.
constexpr int kTriedQualities[] = {70, 85, colour::kGainMapQuality};

// Whether the map coded at `quality`, decoded and scaled up as a reader does, meets the tolerance.
bool decodedCloseEnough(const picture::GreyImage& map, const colour::GainMapValues& values, uint32_t scale, int quality,
                        const picture::PixelWords& ratios, uint32_t w, uint32_t h, unsigned threads) {
  float boost[256];
  for (int code = 0; code < 256; ++code) boost[code] = float(colour::gainMapBoost(uint8_t(code), values));
  const std::vector<uint8_t> coded = encode::encodeGreyJpeg(map, quality, threads);
  if (scale == 1) {
    // Compared row by row as it is decoded: a whole decoded map would be one more picture's bytes.
    uint64_t far = 0;
    const bool decoded = encode::decodeGreyJpeg(coded, [&](uint32_t y, const uint8_t* row) {
      if (y >= h) return;
      const uint16_t* words = ratios.data() + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) far += std::abs(boost[row[x]] - ratioOfWord(words[x])) > kGainMapTolerance;
    });
    return decoded && far * 100 <= uint64_t(w) * h;
  }
  BlockMeans b{scale, map.width, map.height, std::vector<float>(map.bytes.size())};
  const bool decoded = encode::decodeGreyJpeg(coded, [&](uint32_t y, const uint8_t* row) {
    if (y >= b.height) return;
    for (uint32_t x = 0; x < b.width; ++x) b.means[size_t(y) * b.width + x] = boost[row[x]];
  });
  return decoded && closeEnough(b, ratios, w, h, threads);
}

// At full size each map pixel is its own ratio: coded straight from the stored words rather than
// through a float per pixel (48 MB at 12 megapixels, past the rendition's memory bound). Words
// order as their ratios do, so the ends are the smallest and largest word's.
void fullSizeMap(const picture::PixelWords& ratios, uint32_t w, uint32_t h, unsigned threads, picture::GreyImage& map,
                 colour::GainMapValues& values) {
  // The smallest and largest word, share by share.
  std::mutex guard;
  uint16_t lo = 65535, hi = 0;
  inShares(h, threads, [&](uint32_t from, uint32_t to) {
    uint16_t least = 65535, most = 0;
    for (size_t i = size_t(from) * w; i < size_t(to) * w; ++i)
      least = std::min(least, ratios[i]), most = std::max(most, ratios[i]);
    std::lock_guard lock(guard);
    lo = std::min(lo, least), hi = std::max(hi, most);
  });
  values = colour::gainMapValuesFor(ratios.empty() ? INFINITY : ratioOfWord(lo),
                                    ratios.empty() ? -INFINITY : ratioOfWord(hi));
  std::vector<uint8_t> codeOf(65536);
  for (uint32_t word = 0; word < 65536; ++word) codeOf[word] = colour::gainMapCode(ratioOfWord(uint16_t(word)), values);
  map.width = w;
  map.height = h;
  map.bytes.resize(ratios.size());
  inShares(h, threads, [&](uint32_t from, uint32_t to) {
    for (size_t i = size_t(from) * w; i < size_t(to) * w; ++i) map.bytes[i] = codeOf[ratios[i]];
  });
}

void storeGainMap(const picture::PixelWords& ratios, uint32_t w, uint32_t h, unsigned threads, Rendition& r) {
  for (uint32_t s : {4u, 2u, 1u}) {
    picture::GreyImage map;
    colour::GainMapValues values;
    if (s == 1) {
      fullSizeMap(ratios, w, h, threads, map, values);
    } else {
      if (w < 2 * s || h < 2 * s) continue;
      const BlockMeans b = blockMeans(ratios, w, h, s, threads);
      if (!closeEnough(b, ratios, w, h, threads)) continue;
      const auto [lo, hi] = std::minmax_element(b.means.begin(), b.means.end());
      values = colour::gainMapValuesFor(*lo, *hi);
      map.width = b.width;
      map.height = b.height;
      map.bytes.resize(b.means.size());
      for (size_t i = 0; i < b.means.size(); ++i) map.bytes[i] = colour::gainMapCode(b.means[i], values);
    }
    // At full size the highest quality is what is left: kept without measuring. With threads to
    // spare the others are tried at once, each coding and decoding on a share of the threads; the
    // lowest that passes is kept either way, and the coded map does not depend on the threads.
    constexpr size_t kQualities = std::size(kTriedQualities);
    const size_t measured = s == 1 ? kQualities - 1 : kQualities;
    std::array<bool, kQualities> passes{};
    if (threads >= 2 * measured) {
      runOnThreads(measured, [&](size_t k) {
        passes[k] = decodedCloseEnough(map, values, s, kTriedQualities[k], ratios, w, h, threads / unsigned(measured));
      });
    } else {
      for (size_t k = 0; k < measured; ++k)
        if ((passes[k] = decodedCloseEnough(map, values, s, kTriedQualities[k], ratios, w, h, threads))) break;
    }
    if (s == 1) passes[kQualities - 1] = true;
    for (size_t k = 0; k < kQualities; ++k)
      if (passes[k]) {
        r.gainMap = std::move(map);
        r.gainMapValues = values;
        r.gainMapQuality = kTriedQualities[k];
        return;
      }
  }
}

// The peak pass (PQ): the library measures the pixels whose estimated luminance is near the
// brightest, which gives the peak of all of them and so the tone-mapping white.
Outcome<> peakPass(Units& units, uint32_t w, Rendition& r) {
  std::string error;
  auto& workers = units.workers();
  auto start = Clock::now();
  const double floatsBefore = r.times.toFloats;
  const std::vector<float>& table = pqLightTable();
  // The library's peak of the pixels waiting on a handle.
  auto measureWaiting = [&](Units::Worker& worker, std::string& why) {
    if (worker.waiting == 0) return true;
    float batchPeak = 0.0f;
    DispatchCode c = worker.compute.dispatch({.pq = true, .reducePeak = true, .pqPeak = kUnreadWhite},
                                             worker.candidates.data(), worker.waiting, &batchPeak, worker.timings);
    ++worker.dispatches;
    worker.waiting = 0;
    if (c != DispatchCode::ok) {
      why = describe(c, false) + " in the peak pass";
      return false;
    }
    if (!(batchPeak >= 0.0f && batchPeak <= kMostPeak)) {
      why = "z8_hdr_dispatch gave a peak of " + number(batchPeak) + " cd/m2 in the peak pass, where 0 to 10000 can be";
      return false;
    }
    worker.peak = std::max(worker.peak, batchPeak);
    return true;
  };
  auto measure = [&](Units::Worker& worker, uint32_t y0, uint32_t y1, const float* floats, std::string& why) {
    const size_t pixels = size_t(y1 - y0) * w;
    worker.estimates.resize(pixels);
    worker.candidates.resize(size_t(3) * kCandidateBatch);
    std::vector<float> brightestOfShare(worker.rows.size(), -INFINITY);
    worker.inShares(pixels, [&](size_t k, uint32_t from, uint32_t to) {
      float brightest = -INFINITY;
      for (size_t i = from; i < to; ++i) {
        worker.estimates[i] = estimatedLuminance(table, floats + 3 * i);
        brightest = std::max(brightest, worker.estimates[i]);
      }
      brightestOfShare[k] = brightest;
    });
    float brightest = worker.brightestEstimate;
    for (float b : brightestOfShare) brightest = std::max(brightest, b);
    worker.brightestEstimate = brightest;
    // Every pixel left out is darker than the brightest estimate's pixel, which is sent.
    const float threshold = brightest * (1 - kEstimateMargin) - kEstimateFloor;
    for (size_t i = 0; i < pixels; ++i) {
      if (worker.estimates[i] < threshold) continue;
      std::copy_n(floats + 3 * i, 3, worker.candidates.data() + 3 * size_t(worker.waiting));
      if (++worker.waiting == kCandidateBatch && !measureWaiting(worker, why)) return false;
    }
    return true;
  };
  if (!units.each(r.times.toFloats, error, measure)) return failed(error);
  float peak = 0.0f;
  for (auto& worker : workers) {
    if (!measureWaiting(*worker, error)) return failed(error);
    peak = std::max(peak, worker->peak);
    worker->estimates = {};
    worker->candidates = {};
  }
  r.measuredPeak = peak;
  r.white = whiteForPeak(peak);
  r.times.peakPass = since(start) - (r.times.toFloats - floatsBefore);
  return Passed{};
}

// The conversion pass: the SDR picture, each pixel turned into its place, and with a gain map
// asked, each pixel's ratio.
Outcome<> conversionPass(Units& units, uint32_t w, uint32_t h, const picture::QuarterTurns& place,
                         const RenditionRequest& request, picture::PixelWords& ratios, Rendition& r) {
  std::string error;
  auto& workers = units.workers();
  r.sdr.allocate(place.width(), place.height(), 8);
  if (request.gainMap) ratios.resize(size_t(w) * h);
  for (auto& worker : workers) worker->result.resize(size_t(4) * ComputeLibrary::kMaxBatch);
  auto start = Clock::now();
  const double floatsBefore = r.times.toFloats;
  auto convert = [&](Units::Worker& worker, uint32_t y0, uint32_t y1, const float* floats, std::string& why) {
    const size_t pixels = size_t(y1 - y0) * w;
    for (size_t at = 0; at < pixels; at += ComputeLibrary::kMaxBatch) {
      const uint32_t count = uint32_t(std::min<size_t>(ComputeLibrary::kMaxBatch, pixels - at));
      DispatchCode c = worker.compute.dispatch({.p3 = request.p3, .pq = request.pq, .pqPeak = r.white}, floats + 3 * at,
                                               count, worker.result.data(), worker.timings);
      ++worker.dispatches;
      if (c != DispatchCode::ok) {
        why = describe(c, request.p3) + " in the conversion pass";
        return false;
      }
      if (std::optional<float> wild = firstImpossible(worker.result.data(), count)) {
        why = std::string(request.p3 ? "z8_hdr_dispatch_p3" : "z8_hdr_dispatch") + " gave a value of " + number(*wild) +
              " in the conversion pass, where SDR values lie in 0 to 1";
        return false;
      }
      // Each pixel lands in its own place of the output: the handles' threads never share one.
      uint8_t* sdr = r.sdr.bytes.data();
      const float* e = worker.result.data();
      const std::vector<float>& srgb = srgbLightTable();
      // Run by run along source rows: a row lands on a line of the output, stepped by `step`.
      for (size_t p = at, end = at + count; p < end;) {
        const uint32_t x = uint32_t(p % w), y = y0 + uint32_t(p / w);
        const uint32_t run = uint32_t(std::min<size_t>(w - x, end - p));
        ptrdiff_t to = ptrdiff_t(place.at(x, y));
        const ptrdiff_t step = place.step();
        for (uint32_t i = 0; i < run; ++i, e += 4, to += step) {
          sdr[3 * to] = code8(e[0]), sdr[3 * to + 1] = code8(e[1]), sdr[3 * to + 2] = code8(e[2]);
          if (request.gainMap) ratios[size_t(to)] = ratioWord(request.p3 ? offsetRatio(srgb, e) : e[3]);
        }
        p += run;
      }
    }
    return true;
  };
  if (!units.each(r.times.toFloats, error, convert)) return failed(error);
  for (auto& worker : workers) {
    r.dispatches += worker->dispatches;
    worker->result = {};
  }
  r.times.conversionPass = since(start) - (r.times.toFloats - floatsBefore);

  return Passed{};
}

}  // namespace

uint32_t rowsPerBatch(uint32_t width, uint32_t height) {
  return uint32_t(
      std::clamp<size_t>(ComputeLibrary::kMaxBatch / std::max<uint32_t>(width, 1), 1, std::max<uint32_t>(height, 1)));
}

uint32_t renditionBatches(uint32_t width, uint32_t height) {
  const uint32_t rows = rowsPerBatch(width, height);
  return (height + rows - 1) / rows;
}

float whiteForPeak(float peak) {
  if (!(peak >= kLowestWhite)) return kLowestWhite;  // also NaN
  return std::min(peak, kHighestWhite);
}

Outcome<Rendition> renderSdr(const SignalSource& image, std::span<ComputeLibrary* const> compute,
                             const RenditionRequest& request) {
  Rendition r;
  const uint32_t w = image.width, h = image.height;
  const picture::QuarterTurns place{w, h, request.rotation};
  if (compute.empty()) return failed("no handle to dispatch on");
  Units units(image, compute, request.threads);
  if (request.pq) {
    if (Outcome<> peak = peakPass(units, w, r); !peak.ok()) return peak.failure();
  }
  picture::PixelWords ratios;
  if (Outcome<> converted = conversionPass(units, w, h, place, request, ratios, r); !converted.ok())
    return converted.failure();
  if (request.gainMap) {
    auto start = Clock::now();
    storeGainMap(ratios, place.width(), place.height(), request.threads, r);
    r.times.conversionPass += since(start);
  }
  return r;
}

Outcome<Rendition> renderSdr(const picture::PlaneSource& image, const colour::ConversionOptions& signal,
                             std::span<ComputeLibrary* const> compute, const RenditionRequest& request) {
  return renderSdr(PlaneSignal(image, signal), compute, request);
}

Outcome<Rendition> renderSdr(const picture::PlaneSource& image, const colour::ConversionOptions& signal,
                             ComputeLibrary& compute, const RenditionRequest& request) {
  ComputeLibrary* one[] = {&compute};
  return renderSdr(image, signal, one, request);
}

}  // namespace z8::rendition
