/*
 * Looks up chromaticities by colour primaries code and derives the matrix that takes linear RGB
 * from one set of primaries to another. The conversion passes through XYZ, using the source's RGB
 * to XYZ matrix and the inverse of the target's. Matrices are nine doubles in row-major order,
 * applied to column vectors.
 */
#include "z8/colour/primaries.h"

namespace z8::colour {
namespace {

using Matrix = std::array<double, 9>;

// Adjugate over determinant, which must not be zero: for a matrix from toXyz, the three primaries
// must not lie on one line.
Matrix inverse(const Matrix& m) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
          (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
          (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

Matrix product(const Matrix& l, const Matrix& r) {
  Matrix out{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      for (int k = 0; k < 3; ++k) out[size_t(row * 3 + col)] += l[size_t(row * 3 + k)] * r[size_t(k * 3 + col)];
  return out;
}

// RGB to XYZ: each primary's XYZ column (Y = 1) scaled so that the three sum to the white of Y = 1.
Matrix toXyz(const Chromaticities& c) {
  const Matrix columns = {c.rx / c.ry,
                          c.gx / c.gy,
                          c.bx / c.by,
                          1,
                          1,
                          1,
                          (1 - c.rx - c.ry) / c.ry,
                          (1 - c.gx - c.gy) / c.gy,
                          (1 - c.bx - c.by) / c.by};
  const double white[3] = {c.wx / c.wy, 1, (1 - c.wx - c.wy) / c.wy};
  const Matrix inv = inverse(columns);
  Matrix out = columns;
  for (int col = 0; col < 3; ++col) {
    // This column's entry of inv * white. As the Y row holds ones, it is also the primary's
    // luminance: about 0.2126 for red of code 1.
    const double s =
        inv[size_t(col * 3)] * white[0] + inv[size_t(col * 3 + 1)] * white[1] + inv[size_t(col * 3 + 2)] * white[2];
    for (int row = 0; row < 3; ++row) out[size_t(row * 3 + col)] *= s;
  }
  return out;
}

}  // namespace

// Values run red, green, blue, white, x before y. Codes 11 and 12 share their primaries and differ
// only in white.
std::optional<Chromaticities> chromaticitiesOf(uint32_t code) {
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

std::optional<std::array<double, 9>> primariesConversion(uint32_t from, uint32_t to) {
  const std::optional<Chromaticities> source = chromaticitiesOf(from), target = chromaticitiesOf(to);
  if (!source || !target) return std::nullopt;
  // The right factor acts first: source RGB to XYZ, then XYZ to target RGB. XYZ is carried over
  // without adaptation, so (1, 1, 1) maps to itself only when both whites agree, as for 1 and 9
  // but not 11 and 12.
  return product(inverse(toXyz(*target)), toXyz(*source));
}

}  // namespace z8::colour
