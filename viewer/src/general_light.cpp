#include "z8/view/general_light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <lcms2.h>

#include <memory>

#include "z8/bytes.h"
#include "z8/colour/icc_description.h"
#include "z8/colour/light_level.h"
#include "z8/colour/primaries.h"
#include "z8/view/light.h"
#include "z8/hif/cicp.h"

namespace z8::view {
namespace {

using Matrix = std::array<Rgb, 3>;

using colour::Chromaticities;

// H.273's colour primaries; unknown code points are taken as BT.709, as common readers do. Generic
// film and CIE XYZ, which colour's table leaves out, are shown too.
Chromaticities primariesFor(uint32_t code) {
  switch (code) {
    case 8: return {0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316};
    case 10: return {1, 0, 0, 1, 0, 0, 1.0 / 3, 1.0 / 3};
    default: return colour::chromaticitiesOf(code).value_or(*colour::chromaticitiesOf(1));
  }
}

Matrix times(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

Matrix inverse(const Matrix& m) {
  const double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      const size_t a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][e] - m[a][e] * m[b][c]) / d;
    }
  return r;
}

Rgb mul(const Matrix& m, const Rgb& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Rgb xyzOf(double x, double y) { return {x / y, 1, (1 - x - y) / y}; }

// RGB to XYZ: the primaries' columns scaled to sum to the white of luminance 1.
Matrix rgbToXyz(const Chromaticities& c) {
  const Rgb r = xyzOf(c.rx, c.ry), g = xyzOf(c.gx, c.gy), b = xyzOf(c.bx, c.by);
  Matrix p = {{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
  const Rgb s = mul(inverse(p), xyzOf(c.wx, c.wy));
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) p[i][j] *= s[j];
  return p;
}

// From the primaries to BT.709; a white other than D65 is adapted to it (Bradford), so that the
// picture's white is shown as the display's.
Matrix toBt709(uint32_t primaries) {
  const Chromaticities c = primariesFor(primaries);
  const Chromaticities bt709 = primariesFor(1);
  Matrix m = rgbToXyz(c);
  if (std::abs(c.wx - bt709.wx) > 1e-6 || std::abs(c.wy - bt709.wy) > 1e-6) {
    const Matrix bradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Rgb from = mul(bradford, xyzOf(c.wx, c.wy)), to = mul(bradford, xyzOf(bt709.wx, bt709.wy));
    const Matrix scale = {{{to[0] / from[0], 0, 0}, {0, to[1] / from[1], 0}, {0, 0, to[2] / from[2]}}};
    m = times(inverse(bradford), times(scale, times(bradford, m)));
  }
  return times(inverse(rgbToXyz(bt709)), m);
}

// An SDR code in [0, 1] to linear light, 1 at SDR white, by H.273's transfer characteristics.
double sdrLinear(uint32_t transfer, double code) {
  switch (transfer) {
    case 1:
    case 6:
    case 14:
    case 15: return bt1886ToLinear(code);
    case 4: return std::pow(code, 2.2);
    case 5: return std::pow(code, 2.8);
    case 8: return code;
    default: return srgbToLinear(code);
  }
}

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// The profile's colours to linear BT.709 (D65, relative colorimetric) in floats, which lcms2
// keeps unbounded: colours outside BT.709 come out negative, as scRGB holds them. Nothing where
// lcms2 cannot read the profile or make an RGB transform of it (a grey or CMYK profile).
Transform iccToLinearBt709(const std::vector<uint8_t>& icc) {
  Profile from(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
  if (!from || cmsGetColorSpace(from.get()) != cmsSigRgbData) return nullptr;
  const cmsCIExyY d65{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE bt709{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  if (linear == nullptr) return nullptr;
  cmsToneCurve* curves[3] = {linear, linear, linear};
  Profile to(cmsCreateRGBProfile(&d65, &bt709, curves));
  cmsFreeToneCurve(linear);
  if (!to) return nullptr;
  return Transform(
      cmsCreateTransform(from.get(), TYPE_RGB_FLT, to.get(), TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0));
}

// The code of channel c of pixel x in a row of 8- or 16-bit (big-endian) samples.
uint32_t codeAt(const uint8_t* row, uint32_t x, size_t channels, size_t c, bool wide) {
  const size_t at = size_t(x) * channels + c;
  return wide ? loadBe16(row + 2 * at) : row[at];
}

}  // namespace

LinearPicture generalLight(const road::GeneralPicture& picture, std::string& colourNote) {
  const picture::RgbImage& rgb = picture.rgb;
  const road::GeneralColour& colour = picture.colour;
  const bool wide = rgb.bitDepth == 16;
  const double top = wide ? 65535 : 255;
  colourNote.clear();
  if (!colour.icc.empty()) {
    if (Transform icc = iccToLinearBt709(colour.icc)) {
      LinearPicture out{rgb.width, rgb.height, std::vector<float>(size_t(rgb.width) * rgb.height * 3)};
      const picture::RgbImage* alpha = picture.alpha ? &*picture.alpha : nullptr;
      std::vector<float> codes(size_t(rgb.width) * 3);
      for (uint32_t y = 0; y < rgb.height; ++y) {
        const uint8_t* row = rgb.row(y);
        for (uint32_t x = 0; x < rgb.width; ++x)
          for (size_t c = 0; c < 3; ++c) codes[size_t(x) * 3 + c] = float(codeAt(row, x, 3, c, wide) / top);
        float* to = out.rgb.data() + size_t(y) * rgb.width * 3;
        cmsDoTransform(icc.get(), codes.data(), to, rgb.width);
        const uint8_t* cover = alpha ? alpha->row(y) : nullptr;
        for (uint32_t x = 0; x < rgb.width; ++x) {
          const double a = cover ? codeAt(cover, x, 1, 0, wide) / top : 1;
          for (size_t c = 0; c < 3; ++c) to[size_t(x) * 3 + c] = float(to[size_t(x) * 3 + c] * kSdrWhiteScrgb * a);
        }
      }
      return out;
    }
    colourNote =
        "lcms2 cannot turn this ICC profile into RGB light; shown as the coded picture's colour description says";
  }
  const Matrix m = toBt709(colour.primaries);
  // One table per code: 256 or 65536 entries of light in scRGB units before the primaries.
  std::vector<double> light(wide ? 65536 : 256);
  const bool pq = colour.transfer == hif::cicp::kTransferPq, hlg = colour.transfer == hif::cicp::kTransferHlg;
  for (size_t c = 0; c < light.size(); ++c) {
    if (pq)
      light[c] = colour::pqToLight(double(c) / top) / kScrgbUnitNits;
    else if (!hlg)
      light[c] = sdrLinear(colour.transfer, double(c) / top) * kSdrWhiteScrgb;
  }
  LinearPicture out{rgb.width, rgb.height, std::vector<float>(size_t(rgb.width) * rgb.height * 3)};
  const picture::RgbImage* alpha = picture.alpha ? &*picture.alpha : nullptr;
  for (uint32_t y = 0; y < rgb.height; ++y) {
    const uint8_t* row = rgb.row(y);
    const uint8_t* cover = alpha ? alpha->row(y) : nullptr;
    for (uint32_t x = 0; x < rgb.width; ++x) {
      uint32_t code[3];
      for (size_t c = 0; c < 3; ++c) code[c] = codeAt(row, x, 3, c, wide);
      Rgb v;
      if (hlg) {
        // HLG as on its reference display, as the HDR path shows it.
        const double signal[3] = {code[0] / top, code[1] / top, code[2] / top};
        double nits[3];
        colour::displayLight(signal, 18, nits);
        v = {nits[0] / kScrgbUnitNits, nits[1] / kScrgbUnitNits, nits[2] / kScrgbUnitNits};
      } else {
        v = {light[code[0]], light[code[1]], light[code[2]]};
      }
      v = mul(m, v);
      const double a = cover ? codeAt(cover, x, 1, 0, wide) / top : 1;
      float* to = out.rgb.data() + (size_t(y) * rgb.width + x) * 3;
      for (size_t c = 0; c < 3; ++c) to[c] = float(v[c] * a);
    }
  }
  return out;
}

SdrPicture sdrOfLight(const LinearPicture& light) {
  // Codes of linear light in steps fine enough for 8-bit sRGB's darkest codes.
  constexpr int kSteps = 1 << 16;
  std::vector<uint8_t> code(kSteps + 1);
  for (int i = 0; i <= kSteps; ++i) code[size_t(i)] = uint8_t(std::lround(linearToSrgb(double(i) / kSteps) * 255));
  SdrPicture out{light.width, light.height, std::vector<uint8_t>(light.rgb.size())};
  for (size_t i = 0; i < light.rgb.size(); ++i) {
    const double v = std::clamp(light.rgb[i] / kSdrWhiteScrgb, 0.0, 1.0);
    out.rgb[i] = code[size_t(std::lround(v * kSteps))];
  }
  return out;
}

std::string colourName(const road::GeneralColour& colour) {
  if (!colour.icc.empty()) {
    std::string name = colour::iccDescription(colour.icc);
    return name.empty() ? "ICC profile" : name;
  }
  std::string primaries;
  switch (colour.primaries) {
    case 1: primaries = colour.transfer == hif::cicp::kTransferSrgb ? "sRGB" : "BT.709"; break;
    case 5:
    case 6: primaries = "BT.601"; break;
    case 9: primaries = "BT.2020"; break;
    case 11: primaries = "DCI-P3"; break;
    case 12: primaries = "Display P3"; break;
    default: primaries = "H.273 primaries " + std::to_string(colour.primaries); break;
  }
  if (colour.transfer == hif::cicp::kTransferPq) return "HDR PQ, " + primaries;
  if (colour.transfer == hif::cicp::kTransferHlg) return "HDR HLG, " + primaries;
  return primaries;
}

}  // namespace z8::view
