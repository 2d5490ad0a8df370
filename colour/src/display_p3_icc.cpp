/*
 * Assembles an ICC version 4 display profile for Display P3 in memory and hands out one shared
 * copy. Colorimetry comes first: the primaries and the D65 white give an RGB to XYZ matrix, which
 * is adapted to the D50 connection space and split into three column tags. Tag bodies are
 * serialised separately through Writer, then build() lays out header, tag table and bodies in that
 * order. The total size and the table's offsets and sizes are written as zeros and patched once
 * the positions are known.
 */
#include "z8/colour/display_p3_icc.h"

#include <array>
#include <cmath>
#include <string_view>

#include "z8/bytes.h"

namespace z8::colour {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

Vector apply(const Matrix& a, const Vector& v) {
  Vector r{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) r[i] += a[i][k] * v[k];
  return r;
}

// Taking the cofactor indices cyclically gives each one its sign, and swapping the roles of i and
// j does the transpose. For r[0][1], a = 2, b = 0, c = 1 and d = 2, giving m[2][1] * m[0][2] -
// m[2][2] * m[0][1]. The matrix must be invertible, as the determinant is a divisor.
Matrix inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}

// XYZ of a chromaticity at luminance 1, so y must not be zero. D65 at (0.3127, 0.3290) gives about
// (0.9505, 1, 1.0891).
Vector xyzOf(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

// Columns: the XYZ of full red, green and blue, scaled so that white is `white`.
Matrix rgbToXyz(const std::array<std::array<double, 2>, 3>& primaries, const Vector& white) {
  Matrix p{};
  for (int c = 0; c < 3; ++c) {
    Vector v = xyzOf(primaries[c][0], primaries[c][1]);
    for (int i = 0; i < 3; ++i) p[i][c] = v[i];
  }
  // Solves p * s = white: s is how much of each unit-luminance primary is needed for the three to
  // add up to white.
  Vector s = apply(inverse(p), white);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) p[i][c] *= s[c];
  return p;
}

// The connection space's white as ICC.1 fixes it (exact s15Fixed16 values).
constexpr Vector kD50 = {0x0000F6D6 / 65536.0, 1.0, 0x0000D32D / 65536.0};

// Takes both whites into cone space, scales each cone channel by the ratio of the two, and returns
// to XYZ. The result maps `from` exactly onto `to`, up to rounding.
Matrix bradford(const Vector& from, const Vector& to) {
  const Matrix cone = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  Vector a = apply(cone, from), b = apply(cone, to);
  Matrix scale = {{{b[0] / a[0], 0, 0}, {0, b[1] / a[1], 0}, {0, 0, b[2] / a[2]}}};
  return multiply(inverse(cone), multiply(scale, cone));
}

class Writer {
 public:
  std::vector<uint8_t> bytes;
  void u16(uint32_t v) { bytes.push_back(uint8_t(v >> 8)), bytes.push_back(uint8_t(v)); }
  void u32(uint32_t v) { u16(v >> 16), u16(v & 0xffff); }
  // Signed 16.16 fixed point, rounded to nearest. Going through int32_t gives negatives their
  // two's complement form: -0.5 becomes 0xFFFF8000.
  void s15f16(double v) { u32(uint32_t(int32_t(std::lround(v * 65536.0)))); }
  void tag(std::string_view four) {
    for (char c : four) bytes.push_back(uint8_t(c));
  }
  void pad() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  void put32(size_t at, uint32_t v) { storeBe32(bytes.data() + at, v); }
};

// A multi-localised Unicode text with one English record.
std::vector<uint8_t> mluc(std::u16string_view text) {
  Writer w;
  w.tag("mluc"), w.u32(0), w.u32(1), w.u32(12);
  // The text length is in bytes, two per UTF-16 unit. The text starts at 28: 16 bytes of tag
  // header plus one 12-byte record.
  w.tag("enUS"), w.u32(uint32_t(text.size() * 2)), w.u32(28);
  for (char16_t c : text) w.u16(c);
  return w.bytes;
}

std::vector<uint8_t> xyz(const Vector& v) {
  Writer w;
  w.tag("XYZ "), w.u32(0);
  for (double c : v) w.s15f16(c);
  return w.bytes;
}

std::vector<uint8_t> build() {
  const Vector d65 = xyzOf(0.3127, 0.3290);
  const Matrix adapt = bradford(d65, kD50);
  const Matrix toPcs = multiply(adapt, rgbToXyz({{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}}, d65));
  auto column = [&](int c) { return Vector{toPcs[0][c], toPcs[1][c], toPcs[2][c]}; };

  // The sRGB curve as parametric function 3: Y = (aX + b)^g for X >= d, else cX.
  Writer curve;
  curve.tag("para"), curve.u32(0), curve.u16(3), curve.u16(0);
  // Parameters go in the order g, a, b, c, d. ((X + 0.055) / 1.055)^2.4 is split into a = 1 /
  // 1.055 and b = 0.055 / 1.055.
  curve.s15f16(2.4), curve.s15f16(1 / 1.055), curve.s15f16(0.055 / 1.055), curve.s15f16(1 / 12.92),
      curve.s15f16(0.04045);

  Writer chad;
  chad.tag("sf32"), chad.u32(0);
  for (const auto& row : adapt)
    for (double v : row) chad.s15f16(v);

  struct Tag {
    const char* signature;
    std::vector<uint8_t> body;
    // Must name an earlier entry, because positions are filled in list order; -1 means the tag has
    // a body of its own.
    int sameAs = -1;  // the three tone curves share one element
  };
  // The 6 in the gTRC and bTRC entries is the index of rTRC, so adding or removing a tag above it
  // means changing that number too.
  std::vector<Tag> tags = {
      {"desc", mluc(u"Display P3")},
      {"cprt", mluc(u"No copyright, use freely")},
      {"wtpt", xyz(kD50)},
      {"rXYZ", xyz(column(0))},
      {"gXYZ", xyz(column(1))},
      {"bXYZ", xyz(column(2))},
      {"rTRC", curve.bytes},
      {"gTRC", {}, 6},
      {"bTRC", {}, 6},
      {"chad", chad.bytes},
  };

  Writer w;
  w.u32(0);           // size, set below
  w.u32(0);           // preferred colour management module: none
  w.u32(0x04300000);  // version 4.3
  w.tag("mntr"), w.tag("RGB "), w.tag("XYZ ");
  for (uint32_t v : {2026u, 1u, 1u, 0u, 0u, 0u}) w.u16(v);
  w.tag("acsp");
  w.u32(0), w.u32(0), w.u32(0), w.u32(0);  // platform, flags, manufacturer, model
  w.u32(0), w.u32(0);                      // attributes
  w.u32(0);                                // perceptual intent
  for (double c : kD50) w.s15f16(c);
  w.u32(0);                                                // creator
  // These 44 bytes follow 84 already written and bring the header to the 128 bytes ICC requires,
  // after which the tag count must come.
  for (int i = 0; i < 16 + 28; ++i) w.bytes.push_back(0);  // profile identifier (not computed), reserved

  w.u32(uint32_t(tags.size()));
  const size_t table = w.bytes.size();
  for (size_t i = 0; i < tags.size(); ++i) w.tag(tags[i].signature), w.u32(0), w.u32(0);
  std::vector<std::pair<uint32_t, uint32_t>> placed(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].sameAs >= 0) {
      placed[i] = placed[size_t(tags[i].sameAs)];
    } else {
      // Elements start on 4-byte boundaries; the size recorded next leaves the padding out.
      w.pad();
      placed[i] = {uint32_t(w.bytes.size()), uint32_t(tags[i].body.size())};
      w.bytes.insert(w.bytes.end(), tags[i].body.begin(), tags[i].body.end());
    }
    // A table entry is 12 bytes: signature at 0, offset at 4, size at 8.
    w.put32(table + 12 * i + 4, placed[i].first);
    w.put32(table + 12 * i + 8, placed[i].second);
  }
  w.pad();
  w.put32(0, uint32_t(w.bytes.size()));
  return w.bytes;
}

}  // namespace

const std::vector<uint8_t>& displayP3IccProfile() {
  // Built on the first call; concurrent first callers wait for that one build, and the reference
  // stays valid until static objects are destroyed.
  static const std::vector<uint8_t> profile = build();
  return profile;
}

}  // namespace z8::colour
