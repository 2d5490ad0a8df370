// The light levels an HDR PNG states in its cLLI chunk, measured from the picture itself: the
// brightest component of any pixel (MaxCLL) and the mean over the picture of each pixel's
// brightest component (MaxFALL, a still being a single frame), in cd/m² on the display the
// signal is meant for.
#pragma once

#include <cstdint>

#include "z8/picture/image.h"

namespace z8::colour {

// Both in units of 0.0001 cd/m², as the chunk stores them.
struct ContentLightLevel {
  uint32_t maxContentLight = 0;
  uint32_t maxFrameAverage = 0;
};

// `image`: 16-bit R'G'B' in BT.2020 primaries; `transfer` 16 (PQ, absolute light) or 18 (HLG,
// shown on the reference display of 1,000 cd/m² with its system gamma of 1.2).
ContentLightLevel measureLightLevel(const picture::RgbImage& image, uint32_t transfer, unsigned threads);

// The display light of one R'G'B' pixel's components in cd/m², by the same rule.
void displayLight(const double signal[3], uint32_t transfer, double light[3]);
// PQ alone: a signal in [0, 1] to cd/m².
double pqToLight(double signal);

}  // namespace z8::colour
