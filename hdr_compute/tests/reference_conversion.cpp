/*
 * Decodes one PQ or HLG pixel to cd/m2 on BT.2020 primaries, converts it to BT.709 or Display P3
 * with 1.0 at 203 cd/m2, removes negative channels, tone-maps by the largest channel and encodes
 * sRGB. The gamut step comes first because the tone map and ratio need non-negative light. The
 * luminance function shares the PQ decoding and BT.2020 weights.
 */
#include "reference_conversion.h"

#include <algorithm>
#include <cmath>

namespace z8::compute::testing {
namespace {

// SMPTE ST 2084.
constexpr double m1 = 2610.0 / 16384.0;
constexpr double m2 = 2523.0 / 4096.0 * 128.0;
constexpr double c1 = 3424.0 / 4096.0;
constexpr double c2 = 2413.0 / 4096.0 * 32.0;
constexpr double c3 = 2392.0 / 4096.0 * 32.0;
// BT.2100 HLG.
constexpr double a = 0.17883277;
constexpr double b = 0.28466892;
constexpr double c = 0.55991073;

constexpr double lum2020[3] = {0.2627, 0.6780, 0.0593};
constexpr double lum709[3] = {0.2126, 0.7152, 0.0722};
constexpr double lumP3[3] = {0.22897456, 0.69173855, 0.07928691};
constexpr double to709[3][3] = {
    {1.660491, -0.587641, -0.072850}, {-0.124550, 1.132900, -0.008349}, {-0.018151, -0.100579, 1.118730}};
constexpr double toP3[3][3] = {
    {1.3435782, -0.2821797, -0.0613986}, {-0.0652974, 1.0757879, -0.0104905}, {0.0028218, -0.0195985, 1.0167767}};

double powZero(double base, double e) { return base > 0 ? std::pow(base, e) : 0.0; }

double pqEotf(double e) {
  const double p = powZero(std::clamp(e, 0.0, 1.0), 1.0 / m2);
  // Codes near 0 leave p below c1, so the max keeps them at zero light; code 1 gives exactly
  // 10000.
  return 10000.0 * powZero(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// Both branches meet at e = 0.5, giving 1/12.
double hlgInverseOetf(double e) { return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0; }

double dot(const double* x, const double* w) { return x[0] * w[0] + x[1] * w[1] + x[2] * w[2]; }

double srgb(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055; }

}  // namespace

double referencePqLuminance(double r, double g, double b) {
  const double light[3] = {pqEotf(r), pqEotf(g), pqEotf(b)};
  return dot(light, lum2020);
}

ReferenceResult referenceConversion(double r, double g, double bl, bool pq, double pqPeak, Primaries primaries) {
  double light[3];
  const double e[3] = {r, g, bl};
  if (pq) {
    for (int i = 0; i < 3; ++i) light[i] = pqEotf(e[i]);
  } else {
    double scene[3];
    for (int i = 0; i < 3; ++i) scene[i] = hlgInverseOetf(e[i]);
    const double ys = dot(scene, lum2020);
    // One luminance-based factor for all three channels keeps their proportions; full white gives
    // 1000 cd/m2.
    for (int i = 0; i < 3; ++i) light[i] = 1000.0 * powZero(ys, 0.2) * scene[i];
  }
  const auto& m = primaries == Primaries::bt709 ? to709 : toP3;
  const double* k = primaries == Primaries::bt709 ? lum709 : lumP3;
  double rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = dot(m[i], light) / 203.0;

  const double y = std::max(dot(rgb, k), 0.0);
  const double low = std::min({rgb[0], rgb[1], rgb[2]});
  // Shrinks towards grey until the lowest channel reaches 0, keeping luminance: y = 0.4 and low =
  // -0.1 give 0.8, and -0.5 * 0.8 + 0.4 = 0.
  const double scale = low < 0 ? y / std::max(y - low, 1e-8) : 1.0;
  ReferenceResult out{};
  for (int i = 0; i < 3; ++i) out.hdr[i] = std::max((rgb[i] - y) * scale + y, 0.0);

  const double mx = std::max({out.hdr[0], out.hdr[1], out.hdr[2]});
  const double gain = pq ? 1.0 + 203.0 / pqPeak : 1.0 + 203.0 / 1000.0;
  // The gain puts the peak at exactly 1: for PQ, mx = pqPeak / 203 yields t = 1. HLG ignores
  // pqPeak.
  const double t = gain * mx / (mx + 1.0);
  double sdr[3];
  for (int i = 0; i < 3; ++i) sdr[i] = std::clamp(out.hdr[i] * t / std::max(mx, 1e-8), 0.0, 1.0);
  out.r = srgb(sdr[0]);
  out.g = srgb(sdr[1]);
  out.b = srgb(sdr[2]);
  // Black gives 0 either way: the 1/64 offsets cancel for BT.709, and the t test avoids 0/0 for
  // P3.
  out.ratio = primaries == Primaries::bt709
                  ? std::log2((dot(out.hdr, lum709) + 1.0 / 64.0) / (dot(sdr, lum709) + 1.0 / 64.0))
                  : (t > 0 ? std::log2(mx / t) : 0.0);
  return out;
}

}  // namespace z8::compute::testing
