// Signals to light and back: the transfer functions, primaries and half floats the viewer's
// frames are made with.
#pragma once

#include <array>
#include <cstdint>

namespace z8::view {

// scRGB's unit, and the light SDR white is shown at. The white is BT.2408's reference white,
// the one the compute library's SDR rendition maps to, so that an Ultra HDR JPEG made from a HEIF
// file shows its highlights as bright as the HEIF file does.
constexpr double kScrgbUnitNits = 80;
constexpr double kSdrWhiteNits = 203;
constexpr double kSdrWhiteScrgb = kSdrWhiteNits / kScrgbUnitNits;

using Rgb = std::array<double, 3>;

// IEC 61966-2-1 decoding and encoding, codes in [0, 1].
double srgbToLinear(double code);
double linearToSrgb(double linear);
// BT.1886 with a black of 0: the display of a BT.709 signal.
double bt1886ToLinear(double code);

// Linear light from one set of primaries to BT.709, white (D65) kept. Nothing is clipped.
Rgb bt2020ToBt709(const Rgb& rgb);
Rgb displayP3ToBt709(const Rgb& rgb);

// IEEE half float, rounded to nearest even; overflow becomes infinity.
uint16_t toHalf(float value);

}  // namespace z8::view
