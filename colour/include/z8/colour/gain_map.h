// The gain map of an Ultra HDR JPEG: how the library's per-pixel log2 HDR/SDR ratio is stored
// as one 8-bit code and how a reader turns the code back into HDR light.
#pragma once

#include <cstdint>

namespace z8::colour {

// The gain map's JPEG quality where none was measured: the highest the host tries.
constexpr int kGainMapQuality = 90;

// The values the gain map's XMP carries. Boosts and capacities are log2 values.
struct GainMapValues {
  double minLog2 = 0;  // GainMapMin: the boost of code 0
  double maxLog2 = 0;  // GainMapMax: the boost of code 255
  double gamma = 1;
  double offsetSdr = 1.0 / 64;  // the ratio's own offsets, so that black needs no boost
  double offsetHdr = 1.0 / 64;
  double capacityMin = 0;  // display headroom at which the map starts to apply
  double capacityMax = 0;  // ... and at which it applies in full
};

// From the smallest and largest ratio found in the image. The format wants a range that is not
// empty and a maximum capacity above the minimum, also for an image without highlights.
GainMapValues gainMapValuesFor(float smallestRatio, float largestRatio);

// The code of one ratio: the ratio's position in [minLog2, maxLog2], to the power gamma.
uint8_t gainMapCode(float ratio, const GainMapValues& values);

// A reader's log2 boost for a code at full headroom.
double gainMapBoost(uint8_t code, const GainMapValues& values);

// A reader's HDR value of one linear SDR component (relative to SDR white) at full headroom:
// (sdr + offsetSdr) * 2^boost - offsetHdr.
double applyGainMap(double sdr, uint8_t code, const GainMapValues& values);

}  // namespace z8::colour
