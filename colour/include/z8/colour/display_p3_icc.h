// An ICC profile (version 4.3, display class) for Display P3: P3 primaries, D65 white, the sRGB
// tone curve, colorants adapted to the D50 connection space with the Bradford transform. Lets
// viewers that ignore a PNG's cICP chunk still show Display P3 pictures right.
#pragma once

#include <cstdint>
#include <vector>

namespace z8::colour {

const std::vector<uint8_t>& displayP3IccProfile();

}  // namespace z8::colour
