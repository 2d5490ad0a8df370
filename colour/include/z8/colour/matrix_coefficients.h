// The Y'CbCr matrices ITU-T H.273 names by their MatrixCoefficients code point.
#pragma once

#include <cstdint>
#include <optional>

namespace z8::colour {

struct YcbcrMatrix {
  enum class Kind : uint8_t {
    weights,   // R' = Y' + 2(1 - Kr) Cr, B' = Y' + 2(1 - Kb) Cb, G' from the luma equation
    identity,  // 0: G', B', R' coded as Y', Cb, Cr
    ycgco,     // 8: Y', Cg, Co
  };
  Kind kind = Kind::weights;
  double kr = 0, kb = 0;
};

// Nothing for code points without a matrix of this form (2 unspecified, 3 reserved, 11 and 14,
// the constant-luminance and ICtCp ones) and for 12 and 13 over primaries this table lacks. 10
// (BT.2020 constant luminance) is taken as its non-constant form, 9.
std::optional<YcbcrMatrix> matrixFor(uint32_t matrixCoefficients, uint32_t colourPrimaries);

}  // namespace z8::colour
