/*
 * Measures the light level of a PQ or HLG image: the peak and the mean of each pixel's brightest
 * component. The light of each 16-bit code is tabulated once and shared read-only by the workers,
 * which take interleaved rows and keep their own peak and sum until the final merge. displayLight
 * applies the same transfer steps to a single pixel's three signals.
 */
#include "z8/colour/light_level.h"
#include "z8/hif/cicp.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace z8::colour {
namespace {

constexpr double kHlgPeak = 1000.0;
constexpr double kHlgSystemGamma = 1.2;
constexpr double kLuma[3] = {0.2627, 0.6780, 0.0593};

// Scene light in [0, 1] of an HLG signal.
double hlgToScene(double e) {
  constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  e = std::clamp(e, 0.0, 1.0);
  // The branches meet at e = 0.5: 0.25 / 3 is 1/12, and exp((0.5 - c) / a) + b is 1, over 12.
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

// Each 16-bit code's light (PQ) or scene light (HLG).
std::vector<double> lightOfCodes(uint32_t transfer) {
  std::vector<double> table(65536);
  for (uint32_t v = 0; v < 65536; ++v)
    table[v] = transfer == hif::cicp::kTransferPq ? pqToLight(v / 65535.0) : hlgToScene(v / 65535.0);
  return table;
}

// The display light of a pixel's brightest component: PQ light is absolute; HLG scene light
// is scaled by the reference display's OOTF, which depends on the pixel's scene luminance.
inline double brightest(const double* table, uint32_t transfer, uint16_t r, uint16_t g, uint16_t b) {
  // PQ light rises with the code, so the largest code is also the brightest; HLG needs all three
  // components for the luminance.
  if (transfer == hif::cicp::kTransferPq) return table[std::max({r, g, b})];
  const double sr = table[r], sg = table[g], sb = table[b];
  const double ys = kLuma[0] * sr + kLuma[1] * sg + kLuma[2] * sb;
  if (!(ys > 0)) return 0;
  return kHlgPeak * std::pow(ys, kHlgSystemGamma - 1) * std::max({sr, sg, sb});
}

// Counts steps of 0.0001: 203 becomes 2030000. The upper clamp gives at most 100000000, which fits
// 32 bits.
uint32_t units(double candelas) { return uint32_t(std::lround(std::clamp(candelas, 0.0, 10000.0) * 10000)); }

}  // namespace

double pqToLight(double e) {
  constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                   c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(std::clamp(e, 0.0, 1.0), 1 / m2);
  // Small signals put p below c1, and a negative base would make pow return NaN, hence the maximum
  // with zero. At e = 1, p is 1 and 1 - c1 equals c2 - c3, so the result is 10000.
  return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

void displayLight(const double signal[3], uint32_t transfer, double light[3]) {
  if (transfer == hif::cicp::kTransferPq) {
    for (int c = 0; c < 3; ++c) light[c] = pqToLight(signal[c]);
    return;
  }
  double scene[3], ys = 0;
  for (int c = 0; c < 3; ++c) scene[c] = hlgToScene(signal[c]), ys += kLuma[c] * scene[c];
  const double gain = ys > 0 ? kHlgPeak * std::pow(ys, kHlgSystemGamma - 1) : 0;
  for (int c = 0; c < 3; ++c) light[c] = gain * scene[c];
}

ContentLightLevel measureLightLevel(const picture::RgbImage& image, uint32_t transfer, unsigned threads) {
  const std::vector<double> table = lightOfCodes(transfer);
  // At least one worker even for zero rows, so that `peaks` has an element for max_element to
  // find.
  const unsigned workers = std::max(1u, std::min(threads, image.height));
  std::vector<double> peaks(workers, 0.0), sums(workers, 0.0);
  auto work = [&](unsigned k) {
    double peak = 0, sum = 0;
    for (uint32_t y = k; y < image.height; y += workers) {
      const uint8_t* row = image.row(y);
      double rowSum = 0;
      for (uint32_t x = 0; x < image.width; ++x, row += 6) {
        const double light = brightest(table.data(), transfer, uint16_t(row[0] << 8 | row[1]),
                                       uint16_t(row[2] << 8 | row[3]), uint16_t(row[4] << 8 | row[5]));
        peak = std::max(peak, light);
        rowSum += light;
      }
      sum += rowSum;
    }
    // Each worker writes only its own slot, and the slots are read after the joins, so no lock is
    // needed.
    peaks[k] = peak, sums[k] = sum;
  };
  std::vector<std::thread> pool;
  unsigned started = 1;
  // Share 0 belongs to the calling thread, so the pool starts at share 1.
  for (; started < workers; ++started) {
    try {
      pool.emplace_back(work, started);
    } catch (const std::system_error&) { break; }
  }
  // The shares of threads that could not start are measured here.
  for (unsigned k = started; k < workers; ++k) work(k);
  work(0);
  for (auto& t : pool) t.join();
  const double pixels = double(image.width) * image.height;
  double sum = 0;
  for (double s : sums) sum += s;
  return {units(*std::max_element(peaks.begin(), peaks.end())), units(pixels > 0 ? sum / pixels : 0)};
}

}  // namespace z8::colour
