/*
 * Moves colour between transfer curves and primaries, and packs floats into 16-bit half floats.
 * The matrix functions expect linear light, so a code value goes through its transfer function
 * before its primaries are changed.
 */
#include "z8/view/light.h"

#include <cmath>
#include <cstring>

namespace z8::view {
namespace {

Rgb apply(const double m[3][3], const Rgb& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

double srgbToLinear(double code) { return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4); }

double linearToSrgb(double linear) {
  // Written as a negated test so that NaN also gives 0, not only zero and negative light.
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 1;
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double bt1886ToLinear(double code) { return code > 0 ? std::pow(code, 2.4) : 0; }

Rgb bt2020ToBt709(const Rgb& rgb) {
  // BT.2087's matrix.
  static constexpr double m[3][3] = {
      {1.6604910, -0.5876411, -0.0728499}, {-0.1245505, 1.1328999, -0.0083494}, {-0.0181508, -0.1005789, 1.1187297}};
  // Nothing is clamped: pure BT.2020 green becomes about (-0.588, 1.133, -0.101).
  return apply(m, rgb);
}

Rgb displayP3ToBt709(const Rgb& rgb) {
  static constexpr double m[3][3] = {{1.2249401763, -0.2249401763, 0.0},
                                     {-0.0420569547, 1.0420569547, 0.0},
                                     {-0.0196375546, -0.0786360456, 1.0982736002}};
  return apply(m, rgb);
}

uint16_t toHalf(float value) {
  uint32_t f;
  std::memcpy(&f, &value, 4);
  const uint32_t sign = (f >> 16) & 0x8000;
  const uint32_t exponent = (f >> 23) & 0xFF;
  uint32_t mantissa = f & 0x7FFFFF;
  if (exponent == 0xFF) return uint16_t(sign | 0x7C00 | (mantissa ? 0x200 | (mantissa >> 13) : 0));
  const int e = int(exponent) - 127 + 15;
  if (e >= 31) return uint16_t(sign | 0x7C00);
  if (e <= 0) {
    if (e < -10) return uint16_t(sign);
    // Subnormal half: the implied leading bit must be made explicit before shifting. For 2^-24, e
    // is -9 and the shift 23, leaving a half of 1.
    mantissa |= 0x800000;
    const int shift = 14 - e;
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return uint16_t(sign | half);
  }
  uint32_t half = uint32_t(e) << 10 | mantissa >> 13;
  const uint32_t rest = mantissa & 0x1FFF;
  // Ties go to the even neighbour. 65520 sits halfway above 0x7BFF, which is odd, so it becomes
  // 0x7C00, infinity.
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;  // may carry into the exponent
  return uint16_t(sign | half);
}

}  // namespace z8::view
