#include "z8/colour/matrix_coefficients.h"

#include "z8/colour/primaries.h"

namespace z8::colour {
namespace {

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
      if (auto primaries = chromaticitiesOf(colourPrimaries)) return derived(*primaries);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace z8::colour
