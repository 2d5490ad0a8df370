#include "z8/colour/matrix_coefficients.h"

namespace z8::colour {
namespace {

struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

// H.273's colour primaries, for the chromaticity-derived matrices 12 and 13.
std::optional<Chromaticities> primariesFor(uint32_t code) {
  switch (code) {
    case 1: return Chromaticities{0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290};
    case 4: return Chromaticities{0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.310, 0.316};
    case 5: return Chromaticities{0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.3127, 0.3290};
    case 6:
    case 7: return Chromaticities{0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290};
    case 9: return Chromaticities{0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290};
    case 11: return Chromaticities{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351};
    case 12: return Chromaticities{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290};
    case 22: return Chromaticities{0.630, 0.340, 0.295, 0.605, 0.155, 0.077, 0.3127, 0.3290};
    default: return std::nullopt;
  }
}

// Kr and Kb as the luminance of the red and blue primaries (H.273, equations 36 and 37): the
// primaries' XYZ columns scaled so that they sum to the white point of luminance 1.
YcbcrMatrix derived(const Chromaticities& c) {
  const double xr = c.rx / c.ry, zr = (1 - c.rx - c.ry) / c.ry;
  const double xg = c.gx / c.gy, zg = (1 - c.gx - c.gy) / c.gy;
  const double xb = c.bx / c.by, zb = (1 - c.bx - c.by) / c.by;
  const double xw = c.wx / c.wy, zw = (1 - c.wx - c.wy) / c.wy;
  // Solve [xr xg xb; 1 1 1; zr zg zb] * s = [xw 1 zw] by Cramer's rule.
  auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double d = det(xr, xg, xb, 1, 1, 1, zr, zg, zb);
  const double sr = det(xw, xg, xb, 1, 1, 1, zw, zg, zb) / d;
  const double sb = det(xr, xg, xw, 1, 1, 1, zr, zg, zw) / d;
  return {YcbcrMatrix::Kind::weights, sr, sb};
}

}  // namespace

std::optional<YcbcrMatrix> matrixFor(uint32_t matrixCoefficients, uint32_t colourPrimaries) {
  using Kind = YcbcrMatrix::Kind;
  switch (matrixCoefficients) {
    case 0: return YcbcrMatrix{Kind::identity, 0, 0};
    case 1: return YcbcrMatrix{Kind::weights, 0.2126, 0.0722};
    case 4: return YcbcrMatrix{Kind::weights, 0.30, 0.11};
    case 5:
    case 6: return YcbcrMatrix{Kind::weights, 0.299, 0.114};
    case 7: return YcbcrMatrix{Kind::weights, 0.212, 0.087};
    case 8: return YcbcrMatrix{Kind::ycgco, 0, 0};
    case 9:
    case 10: return YcbcrMatrix{Kind::weights, 0.2627, 0.0593};
    case 12:
    case 13:
      if (auto primaries = primariesFor(colourPrimaries)) return derived(*primaries);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace z8::colour
