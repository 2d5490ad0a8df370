#include "z8/colour/gain_map.h"

#include <algorithm>
#include <cmath>

namespace z8::colour {
namespace {

// Smallest range kept between the two ends: a flat map still names two distinct boosts.
constexpr double kSmallestRange = 1.0 / 256;

}  // namespace

GainMapValues gainMapValuesFor(float smallestRatio, float largestRatio) {
  GainMapValues v;
  double lo = std::isfinite(smallestRatio) ? smallestRatio : 0.0;
  double hi = std::isfinite(largestRatio) ? largestRatio : 0.0;
  if (hi < lo) std::swap(lo, hi);
  if (hi - lo < kSmallestRange) hi = lo + kSmallestRange;
  v.minLog2 = lo;
  v.maxLog2 = hi;
  // The map adds nothing on a display without headroom; it is fully applied once the display
  // reaches the image's largest boost.
  v.capacityMin = std::max(0.0, lo);
  v.capacityMax = std::max(hi, v.capacityMin + kSmallestRange);
  return v;
}

uint8_t gainMapCode(float ratio, const GainMapValues& v) {
  double t = (double(ratio) - v.minLog2) / (v.maxLog2 - v.minLog2);
  if (!(t > 0)) t = 0;  // also NaN
  if (t > 1) t = 1;
  if (v.gamma != 1) t = std::pow(t, v.gamma);
  return uint8_t(std::lround(t * 255));
}

double gainMapBoost(uint8_t code, const GainMapValues& v) {
  double t = code / 255.0;
  if (v.gamma != 1) t = std::pow(t, 1 / v.gamma);
  return v.minLog2 * (1 - t) + v.maxLog2 * t;
}

double applyGainMap(double sdr, uint8_t code, const GainMapValues& v) {
  return (sdr + v.offsetSdr) * std::exp2(gainMapBoost(code, v)) - v.offsetHdr;
}

}  // namespace z8::colour
