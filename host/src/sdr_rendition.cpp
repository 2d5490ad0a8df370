#include "z8/host/sdr_rendition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "z8/host/stage_clock.h"

namespace z8::host {
namespace {

// Rows are converted in bands of about four batches: enough work to share among threads, and
// 12 MB of floats at most however large the image.
constexpr size_t kBandPixels = size_t(4) * ComputeLibrary::kMaxBatch;

using Floats = std::vector<float, UninitialisedAllocator<float>>;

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

// Converts the image's rows band by band to floats and hands each band to `use`.
class Bands {
 public:
  Bands(const PlaneSource& image, const ConversionOptions& signal, unsigned threads)
      : image_(image),
        rowsPerBand_(uint32_t(std::clamp<size_t>(kBandPixels / std::max<uint32_t>(image.width, 1), 1, image.height))),
        threads_(std::max(1u, std::min(threads, rowsPerBand_))),
        band_(size_t(rowsPerBand_) * image.width * 3) {
    for (unsigned t = 0; t < threads_; ++t) readers_.push_back(std::make_unique<SignalRows>(image, signal));
  }

  template <class Use>
  bool each(double& convertSeconds, Use use) {
    for (uint32_t y0 = 0; y0 < image_.height; y0 += rowsPerBand_) {
      const uint32_t y1 = std::min(image_.height, y0 + rowsPerBand_);
      auto start = Clock::now();
      convert(y0, y1);
      convertSeconds += since(start);
      if (!use(y0, y1, band_.data())) return false;
    }
    return true;
  }

 private:
  void convert(uint32_t y0, uint32_t y1) {
    const size_t stride = size_t(image_.width) * 3;
    auto work = [&](unsigned index) {
      for (uint32_t y = y0 + index; y < y1; y += threads_) readers_[index]->row(y, band_.data() + (y - y0) * stride);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads_ && y0 + t < y1; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& t : pool) t.join();
  }

  const PlaneSource& image_;
  const uint32_t rowsPerBand_;
  const unsigned threads_;
  Floats band_;
  std::vector<std::unique_ptr<SignalRows>> readers_;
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

uint8_t code8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return uint8_t(int(v * 255.0f + 0.5f));
}

}  // namespace

float whiteForPeak(float peak) {
  if (!(peak >= kLowestWhite)) return kLowestWhite;  // also NaN
  return std::min(peak, kHighestWhite);
}

Outcome<Rendition> renderSdr(const PlaneSource& image, const ConversionOptions& signal, ComputeLibrary& compute,
                             const RenditionRequest& request) {
  Rendition r;
  std::string error;
  const uint32_t w = image.width, h = image.height;
  const QuarterTurns place{w, h, request.rotation};
  const uint32_t outW = place.width(), outH = place.height();
  Bands bands(image, signal, request.threads);
  ComputeTimings timings;

  if (request.pq) {
    float peak = 0.0f;
    auto measure = [&](uint32_t y0, uint32_t y1, const float* floats) {
      const size_t pixels = size_t(y1 - y0) * w;
      auto start = Clock::now();
      for (size_t at = 0; at < pixels; at += ComputeLibrary::kMaxBatch) {
        const uint32_t count = uint32_t(std::min<size_t>(ComputeLibrary::kMaxBatch, pixels - at));
        float batchPeak = 0.0f;
        DispatchCode c = compute.dispatch({.pq = true, .reducePeak = true, .pqPeak = kUnreadWhite}, floats + 3 * at,
                                          count, &batchPeak, timings);
        ++r.dispatches;
        if (c != DispatchCode::ok) {
          error = describe(c, false) + " in the peak pass";
          return false;
        }
        if (!(batchPeak >= 0.0f && batchPeak <= kMostPeak)) {
          error = "z8_hdr_dispatch gave a peak of " + number(batchPeak) +
                  " cd/m2 in the peak pass, where 0 to 10000 can be";
          return false;
        }
        peak = std::max(peak, batchPeak);
      }
      r.times.peakPass += since(start);
      return true;
    };
    if (!bands.each(r.times.toFloats, measure)) return failed(error);
    r.measuredPeak = peak;
    r.white = whiteForPeak(peak);
  }

  r.sdr.allocate(outW, outH, 8);
  PixelWords ratios;
  if (request.gainMap) ratios.resize(size_t(w) * h);
  float smallest = INFINITY, largest = -INFINITY;
  std::vector<float> result(size_t(4) * ComputeLibrary::kMaxBatch);
  auto convert = [&](uint32_t y0, uint32_t y1, const float* floats) {
    const size_t pixels = size_t(y1 - y0) * w;
    auto start = Clock::now();
    for (size_t at = 0; at < pixels; at += ComputeLibrary::kMaxBatch) {
      const uint32_t count = uint32_t(std::min<size_t>(ComputeLibrary::kMaxBatch, pixels - at));
      DispatchCode c = compute.dispatch({.p3 = request.p3, .pq = request.pq, .pqPeak = r.white}, floats + 3 * at, count,
                                        result.data(), timings);
      ++r.dispatches;
      if (c != DispatchCode::ok) {
        error = describe(c, request.p3) + " in the conversion pass";
        return false;
      }
      if (std::optional<float> wild = firstImpossible(result.data(), count)) {
        error = std::string(request.p3 ? "z8_hdr_dispatch_p3" : "z8_hdr_dispatch") + " gave a value of " +
                number(*wild) + " in the conversion pass, where SDR values lie in 0 to 1";
        return false;
      }
      uint8_t* sdr = r.sdr.bytes.data();
      const float* e = result.data();
      // Run by run along source rows: a row lands on a line of the output, stepped by `step`.
      for (size_t p = at, end = at + count; p < end;) {
        const uint32_t x = uint32_t(p % w), y = y0 + uint32_t(p / w);
        const uint32_t run = uint32_t(std::min<size_t>(w - x, end - p));
        ptrdiff_t to = ptrdiff_t(place.at(x, y));
        const ptrdiff_t step = place.step();
        for (uint32_t i = 0; i < run; ++i, e += 4, to += step) {
          sdr[3 * to] = code8(e[0]), sdr[3 * to + 1] = code8(e[1]), sdr[3 * to + 2] = code8(e[2]);
          if (request.gainMap) {
            ratios[size_t(to)] = ratioWord(e[3]);
            smallest = std::min(smallest, e[3]);
            largest = std::max(largest, e[3]);
          }
        }
        p += run;
      }
    }
    r.times.conversionPass += since(start);
    return true;
  };
  if (!bands.each(r.times.toFloats, convert)) return failed(error);

  if (request.gainMap) {
    auto start = Clock::now();
    r.gainMapValues = gainMapValuesFor(smallest, largest);
    r.gainMap.width = outW;
    r.gainMap.height = outH;
    r.gainMap.bytes.resize(ratios.size());
    std::vector<uint8_t> codeOf(65536);
    for (uint32_t word = 0; word < 65536; ++word)
      codeOf[word] = gainMapCode(ratioOfWord(uint16_t(word)), r.gainMapValues);
    for (size_t i = 0; i < ratios.size(); ++i) r.gainMap.bytes[i] = codeOf[ratios[i]];
    r.times.conversionPass += since(start);
  }
  return r;
}

}  // namespace z8::host
