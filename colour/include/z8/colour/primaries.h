// H.273's colour primaries as chromaticities, and linear light carried from one set to another.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace z8::colour {

struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

// Nothing for code points this table lacks (2 unspecified, 8 generic film, 10 CIE XYZ, reserved).
std::optional<Chromaticities> chromaticitiesOf(uint32_t colourPrimaries);

// Row-major: linear R, G, B of primaries `to` from those of `from`, through CIE XYZ without
// chromatic adaptation (the same light, whatever the white points). Nothing where either code
// point is unknown.
std::optional<std::array<double, 9>> primariesConversion(uint32_t from, uint32_t to);

}  // namespace z8::colour
