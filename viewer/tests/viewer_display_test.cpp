// The viewer core against the display stand-in: real samples through the toolkit's programs and
// the compute library, presented by the real pane into the simulated swap chain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "jpeg_reader.h"
#include "metadata_fixture.h"
#include "pane_world.h"
#include "png_reader.h"
#include "z8/standin/display_world.h"
#include "z8/testing/process.h"
#include "z8/view/frame_layout.h"
#include "z8/view/image_loading.h"
#include "z8/view/light.h"
#include "z8/view/viewer_core.h"
#include "z8/colour/display_p3_icc.h"
#include "z8/testing/coded_picture.h"
#include "z8/testing/heif_builder.h"
#include "z8/testing/hevc_fixtures.h"

namespace z8::view {
namespace {

namespace fs = std::filesystem;
namespace standin = z8::standin;
using Matrix = std::array<std::array<double, 3>, 3>;

#ifdef Z8_COMPUTE_LIBRARY
// Path of the compute library, fixed at build time. The pointer is valid in either build, so tests
// look at the first character (*kCompute) to learn whether there is a library to use.
const char* const kCompute = Z8_COMPUTE_LIBRARY;
#else
const char* const kCompute = "";
#endif

std::string sample(const std::string& name) { return std::string(Z8_SAMPLES) + "/" + name; }

LoadOptions loadOptions() { return {Z8_TOOLS_DIR, kCompute, 2}; }

// --- An independent conversion: the equations of the formats, in double precision. ---

// Gauss-Jordan elimination with partial pivoting: another road to the inverse than the
// product's cofactors, so a slip in either shows.
Matrix inverse(Matrix m) {
  // r starts as the identity and receives each row operation done to m; once m has been reduced to
  // the identity, r is the inverse. The matrix must be invertible, since a zero pivot would be
  // divided by.
  Matrix r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    // The largest remaining entry of the column goes onto the diagonal, which keeps the division
    // below accurate. Both matrices swap the same rows, or r would no longer mirror what was done
    // to m.
    std::swap(m[col], m[pivot]);
    std::swap(r[col], r[pivot]);
    // Copied first, because the loop turns m[col][col] into 1 at j == col and later columns would
    // then be divided by 1.
    const double scale = m[col][col];
    for (int j = 0; j < 3; ++j) {
      m[col][j] /= scale;
      r[col][j] /= scale;
    }
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      // Copied for the same reason: the loop clears m[row][col] at j == col, while the rest of the
      // row still needs the factor.
      const double f = m[row][col];
      for (int j = 0; j < 3; ++j) {
        m[row][j] -= f * m[col][j];
        r[row][j] -= f * r[col][j];
      }
    }
  }
  return r;
}

// The product applies b first and then a to a column vector, so chains of conversions read from
// right to left.
Matrix times(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// RGB to XYZ from the primaries' and D65's chromaticities.
Matrix rgbToXyz(double rx, double ry, double gx, double gy, double bx, double by) {
  const double wx = 0.3127, wy = 0.3290;
  // Each column is one primary's XYZ at Y = 1: x / y, 1 and z / y, with z = 1 - x - y. The columns
  // have the right direction but not yet the right strength.
  Matrix p = {{{rx / ry, gx / gy, bx / by}, {1, 1, 1}, {(1 - rx - ry) / ry, (1 - gx - gy) / gy, (1 - bx - by) / by}}};
  const Matrix inv = inverse(p);
  const double w[3] = {wx / wy, 1, (1 - wx - wy) / wy};
  // s is the amount of primary j needed for the three to add up to the white point at Y = 1.
  // Scaling the columns by it makes RGB (1, 1, 1) give exactly that white.
  for (int j = 0; j < 3; ++j) {
    const double s = inv[j][0] * w[0] + inv[j][1] * w[1] + inv[j][2] * w[2];
    for (int i = 0; i < 3; ++i) p[i][j] *= s;
  }
  return p;
}

// Takes BT.2020 light to XYZ and from there to BT.709. Both spaces share the D65 white, so no
// adaptation step is needed and white stays (1, 1, 1). The matrix is worked out on the first call
// and kept.
const Matrix& from2020To709() {
  static const Matrix m =
      times(inverse(rgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06)), rgbToXyz(0.708, 0.292, 0.170, 0.797, 0.131, 0.046));
  return m;
}

// ITU-R BT.2087 publishes the BT.2020 to BT.709 matrix to four decimals: the derivation above
// must give it.
TEST(ViewerReference, DerivesThePublishedBt2020ToBt709Matrix) {
  const Matrix published = {{{1.6605, -0.5876, -0.0728}, {-0.1246, 1.1329, -0.0083}, {-0.0182, -0.1006, 1.1187}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(from2020To709()[i][j], published[i][j], 1e-4) << i << "," << j;
}

// Turns a PQ signal from 0 to 1 into nits. At 0 the difference p - c1 is negative, and its
// fractional power would be NaN, so it is held at 0. At 1 the fraction is 0.1640625 / 0.1640625,
// which gives the full 10000 nits.
double pqNits(double e) {
  const double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  const double p = std::pow(e, 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// Turns an HLG signal into scene light from 0 to 1. The two branches meet at 0.5, where both give
// 1/12, and a signal of 1 gives 1. This is not yet display light: the caller applies the system
// gamma.
double hlgScene(double e) {
  const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double srgbLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The expected light of a whole picture, three values a pixel, row by row from the top. 1.0 stands
// for 80 nits, and colours outside BT.709 keep their negative values. Doubles keep the reference's
// own rounding far below the tolerances used against it.
struct Reference {
  uint32_t width = 0, height = 0;
  std::vector<double> rgb;  // linear scRGB
};

// The mean over each destination pixel's area, integrated in two dimensions at once.
Reference byArea(const Reference& s, uint32_t w, uint32_t h) {
  Reference out{w, h, std::vector<double>(size_t(w) * h * 3)};
  // Source pixels per destination pixel. Reducing 240 columns to 100 gives 2.4, so the first
  // destination pixel covers source pixels 0 and 1 wholly and 0.4 of pixel 2, with weights 1 /
  // 2.4, 1 / 2.4 and 0.4 / 2.4.
  const double sx = double(s.width) / w, sy = double(s.height) / h;
  for (uint32_t j = 0; j < h; ++j)
    for (uint32_t i = 0; i < w; ++i)
      for (uint32_t y = uint32_t(j * sy); y < s.height && y < (j + 1) * sy; ++y)
        for (uint32_t x = uint32_t(i * sx); x < s.width && x < (i + 1) * sx; ++x) {
          // Length of the overlap between the source pixel and the destination pixel's span.
          // Divided by the span's area, the weights add up to 1, so a flat area keeps its value.
          const double ox = std::min((i + 1) * sx, x + 1.0) - std::max(i * sx, double(x));
          const double oy = std::min((j + 1) * sy, y + 1.0) - std::max(j * sy, double(y));
          for (int c = 0; c < 3; ++c)
            out.rgb[(size_t(j) * w + i) * 3 + size_t(c)] +=
                ox * oy / (sx * sy) * s.rgb[(size_t(y) * s.width + x) * 3 + size_t(c)];
        }
  return out;
}

// z8_host's PNG of a HEIF file, its light worked out from the PNG's own signal description.
Reference referenceOfHeif(const std::string& file, const fs::path& dir) {
  // The PNG takes the sample's stem, so references of different samples do not overwrite each
  // other in the shared directory.
  const fs::path png = dir / (fs::path(file).stem().string() + ".png");
  const auto run = z8::testing::runProcess({Z8_HOST_PATH, sample(file), png.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto p = z8::testing::readPng(png.string());
  EXPECT_TRUE(p.cicp.has_value());
  const uint32_t primaries = (*p.cicp)[0], transfer = (*p.cicp)[1];
  const double top = p.bitDepth == 16 ? 65535 : 255;
  Reference r{p.width, p.height, std::vector<double>(p.samples.size())};
  for (size_t i = 0; i < p.samples.size(); i += 3) {
    double v[3];
    for (int c = 0; c < 3; ++c) v[c] = p.samples[i + size_t(c)] / top;
    double nits[3];
    // The numbers are those of ITU-T H.273: 16 is PQ, 18 HLG and 13 sRGB. PQ gives nits directly;
    // the other two need an assumed display, here a 1000-nit peak for HLG and SDR white at 203
    // nits.
    if (transfer == 16) {
      for (int c = 0; c < 3; ++c) nits[c] = pqNits(v[c]);
    } else if (transfer == 18) {
      double scene[3];
      for (int c = 0; c < 3; ++c) scene[c] = hlgScene(v[c]);
      // The luminance of the scene light, with BT.2020's weights. HLG's system gamma of 1.2 is
      // applied through it, so the three channels get the same factor and keep their ratios. Grey
      // at 0.5 gives 1000 * 0.5^1.2, about 435 nits.
      const double ys = 0.2627 * scene[0] + 0.6780 * scene[1] + 0.0593 * scene[2];
      for (int c = 0; c < 3; ++c) nits[c] = 1000 * std::pow(ys, 0.2) * scene[c];
    } else {
      EXPECT_EQ(transfer, 13u);
      for (int c = 0; c < 3; ++c) nits[c] = 203 * srgbLinear(v[c]);
    }
    const Matrix& m = from2020To709();
    // Primaries 9 are BT.2020 and go through the matrix; others are taken to be BT.709 already.
    // The matrix works on linear nits, so it has to come after the transfer curve. Dividing by 80
    // gives scRGB.
    for (int c = 0; c < 3; ++c)
      r.rgb[i + size_t(c)] =
          (primaries == 9 ? m[c][0] * nits[0] + m[c][1] * nits[1] + m[c][2] * nits[2] : nits[c]) / 80;
  }
  return r;
}

// An Ultra HDR JPEG's light at full weight, read with libjpeg and the format's equation.
Reference referenceOfJpeg(const fs::path& jpeg) {
  std::ifstream in(jpeg, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto index = z8::testing::mpfOf(bytes);
  EXPECT_EQ(index.entries.size(), 2u);
  // The second entry is the gain map. Offsets in a multi-picture index count from a base inside
  // the file, not from its first byte, so the base is added to both ends of the range.
  const std::vector<uint8_t> mapBytes(
      bytes.begin() + std::ptrdiff_t(index.base + index.entries[1].offset),
      bytes.begin() + std::ptrdiff_t(index.base + index.entries[1].offset + index.entries[1].size));
  std::map<std::string, std::string> xmp = z8::testing::xmpAttributes(z8::testing::xmpOf(mapBytes));
  const double lo = std::stod(xmp["hdrgm:GainMapMin"]), hi = std::stod(xmp["hdrgm:GainMapMax"]);
  const double gamma = std::stod(xmp["hdrgm:Gamma"]);
  const double offSdr = std::stod(xmp["hdrgm:OffsetSDR"]), offHdr = std::stod(xmp["hdrgm:OffsetHDR"]);
  const auto primary = z8::testing::decodeJpeg(bytes);
  const auto map = z8::testing::decodeJpeg(mapBytes);
  // A smaller map is scaled up to the primary: bilinear between the centres of its pixels.
  auto code = [&](uint32_t x, uint32_t y) {
    // Pixel centres lie at half positions, hence the + 0.5 and - 0.5. With a map of the primary's
    // size, u is x and v is y, and the code comes back unchanged. At half size, x = 0 would give
    // -0.25 and is held at 0.
    const double u = std::clamp((x + 0.5) * map.width / primary.width - 0.5, 0.0, map.width - 1.0);
    const double v = std::clamp((y + 0.5) * map.height / primary.height - 0.5, 0.0, map.height - 1.0);
    // At the last column or row the neighbour is the pixel itself, so the blend stays inside the
    // map.
    const uint32_t u0 = uint32_t(u), v0 = uint32_t(v), u1 = std::min(u0 + 1, map.width - 1),
                   v1 = std::min(v0 + 1, map.height - 1);
    auto m = [&](uint32_t i, uint32_t j) { return double(map.samples[size_t(j) * map.width + i]); };
    const double fu = u - u0, fv = v - v0;
    return (m(u0, v0) * (1 - fu) + m(u1, v0) * fu) * (1 - fv) + (m(u0, v1) * (1 - fu) + m(u1, v1) * fu) * fv;
  };
  Reference r{primary.width, primary.height, std::vector<double>(primary.samples.size())};
  for (size_t p = 0; p < size_t(primary.width) * primary.height; ++p) {
    const double c = code(uint32_t(p % primary.width), uint32_t(p / primary.width));
    // The stored code is encoded with the map's gamma, so the power 1 / gamma undoes it before the
    // code is spread between the minimum and maximum boost, both in stops.
    const double boost = lo + (hi - lo) * std::pow(c / 255.0, 1 / gamma);
    // This c counts channels and hides the map code c above, which the boost has already used up.
    // The three channels share the one boost.
    for (int c = 0; c < 3; ++c)
      r.rgb[3 * p + size_t(c)] =
          ((srgbLinear(primary.samples[3 * p + size_t(c)] / 255.0) + offSdr) * std::exp2(boost) - offHdr) * 203 / 80;
  }
  return r;
}

// Exponent 0 means zero or a subnormal, m * 2^-24; otherwise the hidden bit adds 1024. 0x3C00
// gives 1024 * 2^-10 = 1, and 0x7BFF gives 2047 * 2^5 = 65504. NaN is folded into infinity, which
// fails a comparison with finite light just as well.
double fromHalf(uint16_t h) {
  const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  const double v = e == 0 ? std::ldexp(m, -24) : e == 31 ? INFINITY : std::ldexp(1024 + m, e - 25);
  return h & 0x8000 ? -v : v;
}

// The child window of the pane tests' world.
constexpr Size kClient{600, 500};

// A picture no larger than the window, as a fitted view shows it: 1:1, centred on whole pixels.
View centred(const LinearPicture& picture, Size client) {
  // The division is between integers, so an odd remainder rounds down and the picture lies on
  // whole pixels. A 240 x 176 picture in 600 x 500 goes to (180, 162).
  return {1, 1, double((client.width - picture.width) / 2), double((client.height - picture.height) / 2)};
}

// Reads a half stored low byte first; at is a byte offset, not a sample index.
uint16_t halfIn(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// The pane tests' world: an HDR10 monitor, a host window and its 600 x 500 child window.
class ViewerWorld : public pane_test::PaneWorld {
 public:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's files. A
    // directory left under a reused id is emptied first, so that ultraHdrJpeg does not pick up an
    // old result.
    dir_ = fs::path(Z8_VIEW_TEST_TMP) / ("viewer_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // A second monitor to the right, shown in SDR.
  void addSdrMonitor() {
    // The monitor has to exist before its output can be changed. Adapter 0, output 1 is the one
    // just added.
    addSecondMonitor();
    output(0, 1).colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    output(0, 1).bitsPerColour = 8;
  }

  // A failed load is recorded here and returns null, so callers still have to ASSERT on the
  // pointer before using it.
  static std::shared_ptr<const ShownImage> load(const std::string& path, const LoadOptions& options = loadOptions()) {
    Outcome<ShownImage> image = loadImage(path, options);
    EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.failure().message);
    if (!image.ok()) return nullptr;
    // Shared and constant: the core and the test can hold the same image, and the test compares
    // against exactly the pixels that were shown.
    return std::make_shared<const ShownImage>(std::move(image.value()));
  }

  // z8_host's Ultra HDR JPEG of a sample, made once.
  static fs::path ultraHdrJpeg() {
    const fs::path jpeg = dir_ / "hdr-pq-grid.jpg";
    // The file in the suite's directory is the cache, so whichever test asks first pays for the
    // conversion and the order of tests does not matter.
    if (!fs::exists(jpeg)) {
      const auto run = z8::testing::runProcess(
          {Z8_HOST_PATH, "--gainmap", "--compute", kCompute, sample("hdr-pq-grid.heic"), jpeg.string()});
      EXPECT_EQ(run.exitStatus, 0) << run.err;
    }
    return jpeg;
  }

  // Call it once the pane has been closed, for an open pane still holds its COM objects. Comparing
  // with an empty list, rather than checking a count, makes a failure print the labels of what is
  // left.
  static void expectAllReleased() {
    EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{});
    EXPECT_EQ(standin::comMisuse(), std::vector<std::string>{});
  }

  static fs::path dir_;
};

fs::path ViewerWorld::dir_;

TEST_F(ViewerWorld, EachPicturesFrameArrivesBitForBitInTheBackBuffer) {
  if (!*kCompute) GTEST_SKIP() << "no compute library in this build";
  // A PQ, an HLG and an SDR source and one with a gain map. They must be smaller than the window
  // in both directions, since centred assumes a 1:1 view.
  for (const std::string& file : {sample("hdr-pq-grid.heic"), sample("hdr-hlg-422-rotated.heic"),
                                  sample("sdr-bt709-10bit.heic"), ultraHdrJpeg().string()}) {
    SCOPED_TRACE(file);
    std::shared_ptr<const ShownImage> image = load(file);
    ASSERT_TRUE(image);
    {
      // The core lives in its own scope, so it is gone before expectAllReleased looks for objects
      // still held.
      ViewerCore core(child_);
      core.resized(kClient);
      core.show(image, fs::path(file).filename().string());
      // ASSERT, as the frame read below exists only if the pane presented; the status line tells
      // why it did not.
      ASSERT_FALSE(core.drawsSdr()) << core.statusLine();
      EXPECT_EQ(core.lastVerdict().words, "shown in HDR");
      ASSERT_FALSE(standin::presents().empty());
      const standin::PresentedFrame& shown = standin::presents().back();
      EXPECT_EQ(shown.result, S_OK);
      EXPECT_EQ(shown.width, kClient.width);
      EXPECT_EQ(shown.height, kClient.height);
      // Smaller than the window, the picture is not enlarged: each of its pixels is one pixel of
      // the frame, centred, on opaque black.
      const View at = centred(image->hdr, kClient);
      const HalfFrame expected = composeHdrFrame(image->hdr, kClient, at);
      EXPECT_TRUE(shown.backBuffer == expected.bytes);
      ASSERT_EQ(shown.backBuffer.size(), size_t(kClient.width) * kClient.height * 8);
      // The comparison above relies on composeHdrFrame for its expected bytes, so a mistake there
      // would go unseen. This walk works out each sample from the picture alone and counts
      // mismatches instead of reporting up to 1.2 million of them.
      size_t wrong = 0;
      for (uint32_t y = 0; y < kClient.height; ++y)
        for (uint32_t x = 0; x < kClient.width; ++x) {
          const size_t to = (size_t(y) * kClient.width + x) * 8;
          // Signed, so positions left of or above the picture become negative instead of wrapping:
          // row 0 with the picture at y = 162 gives -162.
          const int64_t px = int64_t(x) - int64_t(at.x), py = int64_t(y) - int64_t(at.y);
          const bool inside = px >= 0 && py >= 0 && px < image->hdr.width && py < image->hdr.height;
          for (int c = 0; c < 3; ++c) {
            const float want =
                inside ? image->hdr.rgb[(size_t(py) * image->hdr.width + size_t(px)) * 3 + size_t(c)] : 0;
            wrong += halfIn(shown.backBuffer, to + 2 * size_t(c)) != toHalf(want);
          }
          // Alpha is the fourth half of the pixel, at byte 6, and must be 1 on the black surround
          // as well.
          wrong += halfIn(shown.backBuffer, to + 6) != toHalf(1);
        }
      EXPECT_EQ(wrong, 0u);
      EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
    }
    expectAllReleased();
  }
}

TEST_F(ViewerWorld, FramePixelsMatchAnIndependentConversion) {
  if (!*kCompute) GTEST_SKIP() << "no compute library in this build";
  // A small window, so that every picture is reduced (grid 240 x 176, rotated 96 x 160).
  constexpr Size small{100, 80};
  struct Case {
    std::string file;
    Reference reference;
  };
  std::vector<Case> cases;
  // The reference comes from z8_host's PNG and this file's own equations, not from the loader
  // under test.
  for (const char* name : {"hdr-pq-grid.heic", "hdr-hlg-422-rotated.heic", "sdr-bt709-10bit.heic"})
    cases.push_back({sample(name), referenceOfHeif(name, dir_)});
  cases.push_back({ultraHdrJpeg().string(), referenceOfJpeg(ultraHdrJpeg())});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::shared_ptr<const ShownImage> image = load(c.file);
    ASSERT_TRUE(image);
    // Without a view argument the frame is composed fitted to the window, which is what fitInside
    // below reproduces.
    const HalfFrame frame = composeHdrFrame(image->hdr, small);
    // The narrower ratio decides: 240 x 176 in 100 x 80 is scaled by 100 / 240 and becomes 100 x
    // 73, three rows below the top.
    const Placement at = fitInside({c.reference.width, c.reference.height}, small);
    const Reference want = byArea(c.reference, at.width, at.height);
    // Half floats keep 11 significant bits (0.05 %); the rest is float arithmetic.
    double worst = 0;
    for (uint32_t y = 0; y < at.height; ++y)
      for (uint32_t x = 0; x < at.width; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          // Skips to the picture's place within the frame by rows of stride() bytes, then 8 bytes
          // a pixel and 2 a channel.
          const uint8_t* p =
              frame.bytes.data() + size_t(at.y + y) * frame.stride() + size_t(at.x + x) * 8 + 2 * size_t(ch);
          const double got = fromHalf(uint16_t(p[0] | p[1] << 8));
          const double w = want.rgb[(size_t(y) * at.width + x) * 3 + size_t(ch)];
          // A relative part for bright light and an absolute one for values near zero, where a
          // purely relative bound would vanish. Light of 1.0 may be off by 0.0011.
          const double tolerance = 1e-3 * std::abs(w) + 1e-4;
          worst = std::max(worst, std::abs(got - w) / tolerance);
          // ASSERT stops at the first wrong sample, which names its place, instead of reporting
          // the rest of the picture.
          ASSERT_NEAR(got, w, tolerance) << "pixel " << x << "," << y << " channel " << ch;
        }
    // Goes into gtest's report, so a loss of accuracy can be noticed while the test still passes.
    RecordProperty("worst_share_of_tolerance_" + fs::path(c.file).filename().string(), std::to_string(worst));
  }
}

// The inverse of srgbLinear. It returns a fraction from 0 to 1, which the caller multiplies by
// 255. Clamping comes first, so negative light and light above SDR white end at 0 and 1.
double srgbCode(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// z8_host's PNG of a file only the general road decodes (the host's tests prove its samples), in
// light by its cICP, an alpha channel laid over black.
Reference referenceOfGeneral(const fs::path& heif) {
  // The path is copied because replace_extension changes the object it is called on.
  const fs::path png = fs::path(heif).replace_extension(".png");
  const auto run = z8::testing::runProcess({Z8_HOST_PATH, heif.string(), png.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto p = z8::testing::readPng(png.string());
  // The toolkit's Display P3 profile is Display P3's primaries with the sRGB curve.
  const bool p3Profile = p.icc == colour::displayP3IccProfile();
  EXPECT_TRUE(p.cicp.has_value() || p3Profile);
  if (!p.cicp && !p3Profile) return {};
  // A recognised profile takes precedence over cICP codes. It is expressed in the same H.273
  // numbers, primaries 12 and transfer 13, so that the code below needs a single road.
  const uint32_t primaries = p3Profile ? 12 : (*p.cicp)[0], transfer = p3Profile ? 13 : (*p.cicp)[1];
  const size_t channels = p.colourType == 6 ? 4 : 3;
  const double top = p.bitDepth == 16 ? 65535 : 255;
  const Matrix bt709 = rgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
  // The last branch is a matrix times its own inverse, which is the identity up to rounding.
  // BT.709 pictures can then go through the same multiplication as the others.
  const Matrix m = primaries == 9    ? from2020To709()
                   : primaries == 12 ? times(inverse(bt709), rgbToXyz(0.680, 0.320, 0.265, 0.690, 0.150, 0.060))
                                     : times(inverse(bt709), bt709);
  // Starts empty and grows by three values a pixel, as p.samples may also hold alpha and is then
  // longer than the result.
  Reference r{p.width, p.height, {}};
  for (size_t i = 0; i < p.samples.size(); i += channels) {
    double light[3];
    for (size_t c = 0; c < 3; ++c) {
      const double v = p.samples[i + c] / top;
      // PQ is absolute, so its nits are divided by 80. The SDR curves give a share of SDR white
      // and are scaled by 203 / 80, which puts white at 2.5375. Transfer 1 is decoded with a
      // display power of 2.4.
      light[c] = transfer == 16 ? pqNits(v) / 80 : (transfer == 1 ? std::pow(v, 2.4) : srgbLinear(v)) * 203 / 80;
    }
    // Over black, laying on an alpha channel is plain multiplication, since the background adds
    // nothing. It is done on linear light, not on the encoded samples.
    const double alpha = channels == 4 ? p.samples[i + 3] / top : 1;
    for (size_t c = 0; c < 3; ++c)
      r.rgb.push_back((m[c][0] * light[0] + m[c][1] * light[1] + m[c][2] * light[2]) * alpha);
  }
  return r;
}

void writeBytes(const fs::path& file, const z8::testing::Bytes& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when the function returns.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

z8::testing::HeifFile oneImage(const std::string& fixture, std::vector<z8::testing::PropertyRef> properties) {
  z8::testing::HeifFile f;
  // The picture gets item number 1. The alpha reference and the Exif metadata added later name
  // that number.
  f.items = {z8::testing::pictureItem(1, z8::testing::firstCodedPicture(z8::testing::hevcFixture(fixture).annexB),
                                      std::move(properties))};
  return f;
}

TEST_F(ViewerWorld, ShowsWhatOnlyTheGeneralRoadDecodesAsAnIndependentConversionDoes) {
  using z8::testing::colrNclx;
  z8::testing::HeifFile alpha = oneImage("rext_444_8bit_64x64", {{colrNclx(1, 13, 1, true)}});
  // Item 2 is a monochrome picture whose auxC property marks it as alpha; the auxl reference from
  // 2 to 1 below says which picture it belongs to.
  alpha.items.push_back(z8::testing::pictureItem(
      2, z8::testing::firstCodedPicture(z8::testing::hevcFixture("rext_400_8bit_64x64").annexB),
      {{z8::testing::auxC("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha")}}));
  alpha.references = {{"auxl", 2, {1}}};
  // Photos: named by the camera their Exif names.
  auto photo = [](z8::testing::HeifFile f, const std::string& make, const std::string& model) {
    // f is a copy, so the metadata is added to this row's file alone.
    z8::testing::addMetadataItems(
        f, 1, z8::testing::exifItemPayload(z8::testing::exifTiff({.make = make, .model = model})), "");
    return f;
  };
  struct Case {
    // More than a label: it names the file and starts the status line. A name containing "profile"
    // gets the wider tolerances, and one containing "p3" must have negative light. Renaming a row
    // can therefore change what is checked.
    std::string name;
    z8::testing::HeifFile file;
    std::string what;  // the status line's words for it
    bool hdr;
    std::string sample = {};  // a committed sample instead of `file`
  };
  const Case cases[] = {
      {"nclx-1-13-6", oneImage("rext_444_8bit_64x64", {{colrNclx(1, 13, 6, true)}}), "HEIF picture, sRGB, 64 x 64",
       false},
      {"no-colour", oneImage("rext_444_8bit_64x64", {}), "HEIF picture, BT.709, 64 x 64", false},
      {"display-p3", oneImage("rext_444_8bit_64x64", {{colrNclx(12, 13, 1, true)}}),
       "HEIF picture, Display P3, 64 x 64", false},
      {"p3-profile", oneImage("rext_444_8bit_64x64", {{z8::testing::colrIcc("prof", colour::displayP3IccProfile())}}),
       "HEIF picture, Display P3, 64 x 64", false},
      {"p3-restricted-profile",
       oneImage("rext_444_8bit_64x64", {{z8::testing::colrIcc("rICC", colour::displayP3IccProfile())}}),
       "HEIF picture, Display P3, 64 x 64", false},
      {"mono-12bit", oneImage("rext_400_12bit_62x34", {{colrNclx(1, 13, 1, true)}}), "HEIF picture, sRGB, 62 x 34",
       false},
      {"alpha", alpha, "HEIF picture, sRGB, 64 x 64", false},
      {"pq-rext-420", oneImage("rext_420_64x64", {{colrNclx(9, 16, 9, false)}}), "HDR PQ, BT.2020, 64 x 64", true},
      {"iphone-p3-profile",
       photo(oneImage("rext_444_8bit_64x64", {{z8::testing::colrIcc("prof", colour::displayP3IccProfile())}}), "Apple",
             "iPhone XR"),
       "iPhone photo, Display P3, 64 x 64", false},
      {"camera-pq-rext-420", photo(oneImage("rext_420_64x64", {{colrNclx(9, 16, 9, false)}}), "SONY", "ILCE-7M4"),
       "Sony photo, HDR PQ, BT.2020, 64 x 64", true},
      {"sdr-bt709-8bit", {}, "HEIF picture, BT.709, 160 x 120", false, "sdr-bt709-8bit.heic"},
      {"sdr-p3-refused", {}, "HEIF picture, Display P3, 160 x 120", false, "sdr-p3-refused.heic"},
  };
  addSdrMonitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / (c.name + ".heic");
    // A row without a sample is built from its items; one with a sample is copied under the row's
    // name, so that its PNG also lands in the test directory.
    if (c.sample.empty())
      writeBytes(file, c.file.build());
    else
      fs::copy_file(sample(c.sample), file, fs::copy_options::overwrite_existing);
    const Reference want = referenceOfGeneral(file);
    std::shared_ptr<const ShownImage> image = load(file.string());
    ASSERT_TRUE(image && image->sdr);
    // The sizes must agree before the two arrays are walked with one index.
    ASSERT_EQ(image->hdr.width, want.width);
    ASSERT_EQ(image->hdr.height, want.height);
    EXPECT_EQ(image->hdrSource, c.hdr);
    // lcms2 works through the profile's 16.16 fixed-point colorants and the D50 connection space.
    const bool icc = c.name.find("profile") != std::string::npos;
    const double relative = icc ? 2e-3 : 1e-4, absolute = icc ? 2e-4 : 1e-5;
    // wrongSdr lets the bitmap differ by one 8-bit code for rounding. The factor 80 / 203 in its
    // sum undoes the SDR white scaling, so 1.0 is SDR white again before encoding.
    size_t wrong = 0, wrongSdr = 0;
    double worst = 0;
    for (size_t i = 0; i < want.rgb.size(); ++i) {
      const double w = want.rgb[i];
      // The error in units of its tolerance, so more than 1 is a failure. At SDR white, 2.5375, a
      // picture without a profile may be off by about 0.00026.
      const double off = std::abs(image->hdr.rgb[i] - w) / (relative * std::abs(w) + absolute);
      worst = std::max(worst, off);
      wrong += off > 1;
      // What GDI draws of an SDR picture: BT.709 light clipped at SDR white, sRGB-encoded.
      if (!c.hdr) wrongSdr += std::abs(image->sdr->rgb[i] - srgbCode(w * 80 / 203) * 255) > 1;
    }
    EXPECT_EQ(wrong, 0u) << "worst " << worst << " of the tolerance";
    // Colours outside BT.709 are kept negative, through lcms2 as through the matrix.
    if (c.name.find("p3") != std::string::npos) {
      EXPECT_LT(*std::min_element(image->hdr.rgb.begin(), image->hdr.rgb.end()), -0.05f);
    }
    EXPECT_EQ(wrongSdr, 0u);
    // Of an HDR one: the compute library's rendition, as z8_host --sdr writes it.
    if (c.hdr && *kCompute) {
      const fs::path sdrPng = dir_ / (c.name + "-sdr.png");
      const auto run =
          z8::testing::runProcess({Z8_HOST_PATH, "--sdr", "--compute", kCompute, file.string(), sdrPng.string()});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_NE(std::find(image->facts.begin(), image->facts.end(),
                          Fact{"SDR version", "z8_hdr_compute's rendition, for an SDR display"}),
                image->facts.end());
      const auto rendition = z8::testing::readPng(sdrPng.string());
      // With both ends given, std::equal also fails if the lengths differ. The codes must match
      // exactly, as both come from the compute library.
      EXPECT_TRUE(std::equal(image->sdr->rgb.begin(), image->sdr->rgb.end(), rendition.samples.begin(),
                             rendition.samples.end()));
    }
    RecordProperty("worst_share_of_tolerance_" + c.name, std::to_string(worst));
    // The status line in words, the tokens in the information panel.
    bool road = false;
    // rfind with position 0 matches only at the start, so this looks for a prefix; what follows it
    // differs from row to row.
    for (const Fact& fact : image->facts)
      road |= fact.label == "Road" && fact.value.rfind("shown the ordinary way: ", 0) == 0;
    EXPECT_TRUE(road);
    {
      ViewerCore core(child_);
      core.resized(kClient);
      core.show(image, c.name + ".heic");
      EXPECT_FALSE(core.drawsSdr());
      EXPECT_EQ(core.statusLine(), c.name + ".heic: " + c.what + ", shown in HDR");
      EXPECT_TRUE(standin::presents().back().backBuffer ==
                  composeHdrFrame(image->hdr, kClient, centred(image->hdr, kClient)).bytes);
      // A shift of 1920 pixels puts both windows on the SDR monitor. The core learns of it through
      // moved().
      moveWindows(1920);
      core.moved();
      EXPECT_TRUE(core.drawsSdr());
      // An HDR picture explains why it is shown in SDR, whereas for an SDR picture nothing is lost
      // and the line stays short.
      EXPECT_EQ(core.statusLine(),
                c.name + ".heic: " + c.what + (c.hdr ? ", shown in SDR: display is not in HDR mode" : ""));
      // The pixels come from the SDR rendition, while the place follows from the HDR picture's
      // size; the two have to be equally large for this to hold.
      EXPECT_TRUE(core.sdrBitmap().bgrx ==
                  composeSdrBitmap(linearOf(*image->sdr), kClient, centred(image->hdr, kClient)).bgrx);
      // Moved back, so the next row starts on the HDR monitor again.
      moveWindows(-1920);
      core.moved();
      EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
    }
    expectAllReleased();
  }
  // A profile lcms2 cannot read: the picture is shown as its bitstream describes it, and the
  // information panel says so.
  const fs::path unreadable = dir_ / "unreadable-profile.heic";
  writeBytes(unreadable, oneImage("rext_444_8bit_64x64", {{z8::testing::colrIcc("prof")}}).build());
  std::shared_ptr<const ShownImage> image = load(unreadable.string());
  // Written by the loop above, so this part depends on the "no-colour" row having run.
  std::shared_ptr<const ShownImage> plain = load((dir_ / "no-colour.heic").string());
  ASSERT_TRUE(image && plain);
  EXPECT_EQ(image->what, "HEIF picture, ICC profile, 64 x 64");
  // Exact equality is right here: falling back to the bitstream's description must give the very
  // light of the same picture without a profile.
  EXPECT_TRUE(image->hdr.rgb == plain->hdr.rgb);
  EXPECT_NE(std::find(image->facts.begin(), image->facts.end(),
                      Fact{"Colour",
                           "ICC profile: lcms2 cannot turn this ICC profile into RGB "
                           "light; shown as the coded picture's colour description says"}),
            image->facts.end());
}

TEST_F(ViewerWorld, MovingToAnSdrMonitorSwitchesToTheSdrPathAndBack) {
  if (!*kCompute) GTEST_SKIP() << "no compute library in this build";
  addSdrMonitor();
  std::shared_ptr<const ShownImage> image = load(sample("hdr-pq-grid.heic"));
  ASSERT_TRUE(image && image->sdr);
  ViewerCore core(child_);
  core.resized(kClient);
  core.show(image, "hdr-pq-grid.heic");
  ASSERT_FALSE(core.drawsSdr());
  // Kept to tell a present from doing nothing: the sequence grows when a frame is presented or
  // tried and stays put otherwise.
  const uint64_t first = core.sequence();

  core.moved();  // within the same monitor: nothing to do
  EXPECT_EQ(core.sequence(), first);

  moveWindows(1920);
  core.moved();
  EXPECT_EQ(core.lastTrigger(), Trigger::monitorChanged);
  EXPECT_GT(core.sequence(), first);
  EXPECT_TRUE(core.drawsSdr());
  EXPECT_EQ(core.statusLine(), "hdr-pq-grid.heic: HDR PQ, 240 x 176, shown in SDR: display is not in HDR mode");
  // The SDR picture is placed by the same centred view as the HDR frame, so it does not jump when
  // the window crosses monitors.
  const Bitmap expected = composeSdrBitmap(linearOf(*image->sdr), kClient, centred(image->hdr, kClient));
  EXPECT_EQ(core.sdrBitmap().width, kClient.width);
  EXPECT_TRUE(core.sdrBitmap().bgrx == expected.bgrx);

  moveWindows(-1920);
  core.moved();
  // Falling back to SDR is not lasting: the next move that changes the monitor tries the pane
  // again.
  EXPECT_FALSE(core.drawsSdr()) << core.statusLine();
  EXPECT_EQ(core.statusLine(), "hdr-pq-grid.heic: HDR PQ, 240 x 176, shown in HDR");
  EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
  expectAllReleased();
}

// Windows moves a per-monitor aware window onto a monitor of another scale with WM_DPICHANGED
// and the rectangle that keeps its size in points: the frame takes it, the children are laid out
// at the new scale as the shell lays them out, and the picture is presented again at its new
// size on that monitor.
TEST_F(ViewerWorld, AMoveToAMonitorOfAnotherScaleTakesTheSuggestedRectangleAndLaysOutAgain) {
  // Unlike addSdrMonitor, this leaves the colour space alone, so scale is the difference under
  // test and the picture can stay in HDR. 144 dpi is 150% of 96.
  addSecondMonitor();
  standin::display().monitors[1].dpi = 144;
  std::shared_ptr<const ShownImage> image = load(sample("sdr-bt709-10bit.heic"));
  ASSERT_TRUE(image);
  ViewerCore core(child_);
  // Splits the host's current rectangle at its current dpi, moves the child into its part, and
  // then tells the core. The window has to have its new size before the core presents into it.
  auto layOut = [&] {
    const RECT frame = hostWindow().rect;
    const FrameLayout places = layoutFrame({uint32_t(frame.right - frame.left), uint32_t(frame.bottom - frame.top)},
                                           GetDpiForWindow(host_), false, false);
    EXPECT_TRUE(SetWindowPos(child_, nullptr, places.picture.x, places.picture.y, places.picture.width,
                             places.picture.height, SWP_NOZORDER));
    core.resized({uint32_t(places.picture.width), uint32_t(places.picture.height)});
    return places;
  };
  const FrameLayout at100 = layOut();
  core.show(image, "sdr-bt709-10bit.heic");
  // The status bar's height follows the scale: 18 pixels at 100% and 18 * 1.5 = 27 at 150%, as
  // checked after the move.
  EXPECT_EQ(at100.status.height, 18);
  ASSERT_FALSE(core.drawsSdr());

  // Dragged mostly onto the second monitor (580 of its 800 pixels), which is at 150%.
  ASSERT_TRUE(SetWindowPos(host_, nullptr, 1700, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  core.moved();
  EXPECT_EQ(core.lastTrigger(), Trigger::monitorChanged);
  EXPECT_EQ(GetDpiForWindow(host_), 144u);

  // 1200 pixels at 150% are the 800 of the window's width at 100%.
  const RECT suggested{1700, 100, 2900, 1000};
  ASSERT_TRUE(takeSuggestedRectangle(host_, suggested));
  const RECT taken = hostWindow().rect;
  // RECT has no comparison of its own; as vectors, a mismatch prints all four edges.
  EXPECT_EQ(std::vector<LONG>({taken.left, taken.top, taken.right, taken.bottom}),
            std::vector<LONG>({1700, 100, 2900, 1000}));
  // Taken before the second layout, so the check further down proves that the layout causes
  // exactly one present.
  const uint64_t presentsBefore = core.presents();
  const FrameLayout at150 = layOut();
  EXPECT_EQ(at150.status.height, 27);
  // The picture's part of the frame is 867 pixels high, so the child must reach from 100 to 967.
  const Size client{1200, 900 - 33};
  const RECT child = childWindow().rect;
  EXPECT_EQ(std::vector<LONG>({child.left, child.top, child.right, child.bottom}),
            std::vector<LONG>({1700, 100, 2900, 100 + LONG(client.height)}));
  EXPECT_EQ(core.presents(), presentsBefore + 1);
  EXPECT_EQ(core.lastTrigger(), Trigger::resized);
  EXPECT_FALSE(core.drawsSdr()) << core.statusLine();
  ASSERT_FALSE(standin::presents().empty());
  const HalfFrame want = composeHdrFrame(image->hdr, client, centred(image->hdr, client));
  EXPECT_EQ(standin::presents().back().width, want.width);
  EXPECT_EQ(standin::presents().back().height, want.height);
  EXPECT_TRUE(standin::presents().back().backBuffer == want.bytes);
  EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
  expectAllReleased();
}

TEST_F(ViewerWorld, EachTriggerPresentsAgainWithAGrowingSequence) {
  std::shared_ptr<const ShownImage> image = load(ultraHdrJpeg().string());
  ASSERT_TRUE(image);
  ViewerCore core(child_);
  core.resized(kClient);
  EXPECT_EQ(core.presents(), 0u);  // nothing to show yet
  // Shared with the lambda below, which compares against it and then moves it on, so each step
  // must exceed the one before.
  uint64_t last = core.sequence();
  core.show(image, "hdr-pq-grid.jpg");
  Size client = kClient;
  // frame is the size actually presented, which can be smaller than the window, and is not read
  // when hdr is false. client is captured by reference, so a step that resizes has to set it
  // before calling.
  auto expectPresented = [&](Trigger trigger, Size frame, bool hdr) {
    EXPECT_EQ(core.lastTrigger(), trigger) << triggerName(trigger);
    EXPECT_GT(core.sequence(), last) << triggerName(trigger);
    last = core.sequence();
    EXPECT_EQ(core.drawsSdr(), !hdr) << core.statusLine();
    if (hdr) {
      EXPECT_EQ(standin::presents().back().width, frame.width);
      EXPECT_EQ(standin::presents().back().height, frame.height);
      EXPECT_TRUE(standin::presents().back().backBuffer ==
                  composeHdrFrame(image->hdr, client, centred(image->hdr, client)).bytes);
    }
  };
  expectPresented(Trigger::opened, kClient, true);

  // Resizing presents at the new size; the same size again does nothing; a large window is
  // shrunk to the pane's limit with its aspect.
  standin::display().windows[1].rect.right = 150 + 400;
  client = {400, 500};
  core.resized({400, 500});
  expectPresented(Trigger::resized, {400, 500}, true);
  core.resized({400, 500});
  EXPECT_EQ(core.sequence(), last);
  standin::display().windows[0].rect = {0, 0, 1900, 1080};
  standin::display().windows[1].rect = {10, 10, 1610, 1010};
  client = {1600, 1000};
  core.resized({1600, 1000});
  // The pane's limit is 1024 pixels on the longer side here, so 1600 x 1000 is presented at 1024 x
  // (1000 * 1024 / 1600) = 1024 x 640.
  expectPresented(Trigger::resized, {1024, 640}, true);

  // The display leaves HDR mode and comes back.
  standin::display().adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  // Raised with the changed colour space, before the core is told, so the present that
  // displayChanged causes meets the new state.
  ++standin::display().dxgiGeneration;
  core.displayChanged();
  expectPresented(Trigger::displayChanged, {}, false);
  EXPECT_EQ(core.lastVerdict().words, "display is not in HDR mode (status 11)");
  standin::display().adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  ++standin::display().dxgiGeneration;
  core.displayChanged();
  expectPresented(Trigger::displayChanged, {1024, 640}, true);

  // Minimised, then shown again.
  standin::display().windows[0].minimised = true;
  core.shown();
  expectPresented(Trigger::shown, {}, false);
  EXPECT_EQ(core.lastVerdict().words, "window is hidden or minimised (status 2)");
  standin::display().windows[0].minimised = false;
  core.shown();
  expectPresented(Trigger::shown, {1024, 640}, true);

  // An occluded present falls back for now; the next trigger tries again.
  standin::inject("IDXGISwapChain::Present", DXGI_STATUS_OCCLUDED);
  core.shown();
  expectPresented(Trigger::shown, {}, false);
  EXPECT_EQ(core.lastVerdict().words, "window is covered (status 22)");
  core.shown();
  expectPresented(Trigger::shown, {1024, 640}, true);

  EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
  expectAllReleased();
}

TEST_F(ViewerWorld, WithoutTheComputeLibraryTheSdrPathSaysSoAndDrawsNothing) {
  // With the display in SDR the core must take the SDR path, which needs the rendition that cannot
  // be made.
  standin::display().adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  LoadOptions options = loadOptions();
  options.computeLibrary = (dir_ / "no-such-library.so").string();
  std::shared_ptr<const ShownImage> image = load(sample("hdr-pq-grid.heic"), options);
  // Loading still succeeds, because the HDR light does not depend on the compute library; what is
  // missing is the SDR picture.
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->sdr);
  ViewerCore core(child_);
  core.resized(kClient);
  core.show(image, "hdr-pq-grid.heic");
  EXPECT_TRUE(core.drawsSdr());
  EXPECT_EQ(core.statusLine(),
            "hdr-pq-grid.heic: HDR PQ, 240 x 176, not shown: display is not in HDR mode, and the SDR version "
            "cannot be made here (I says why)");
  // The information keeps the words of the programs and the pane.
  const std::vector<Fact> facts = core.information("/pictures/hdr-pq-grid.heic");
  ASSERT_GE(facts.size(), 2u);
  EXPECT_EQ(facts.front(), (Fact{"File", "/pictures/hdr-pq-grid.heic"}));
  std::map<std::string, std::string> byLabel;
  // Several facts can share a label, so their values are joined. That keeps the prefix checks
  // below on the first of them.
  for (const Fact& f : facts) byLabel[f.label] += f.value;
  // Compared by prefix, as the loader's own words follow and vary from system to system.
  EXPECT_EQ(byLabel["SDR version"].rfind("no SDR rendition: cannot load z8_hdr_compute", 0), 0u)
      << byLabel["SDR version"];
  EXPECT_EQ(byLabel["Display"], "drawn in SDR: display is not in HDR mode (status 11)");
  EXPECT_EQ(byLabel["Colour"], "BT.2100 PQ (BT.2020 primaries)");
  // 240 x 176 fits into 600 x 500 without being enlarged, so fitted means 100% here.
  EXPECT_EQ(byLabel["Zoom"], "fitted to the window, 100%");
  EXPECT_EQ(byLabel["Road"].rfind("preflight: HDR_HEADER_PLAN_ONLY primary=1 width=240 height=176", 0), 0u);
  // The bitmap still has the window's full size, four bytes a pixel, so a paint finds zeros
  // everywhere and no remains of an earlier picture.
  EXPECT_EQ(core.sdrBitmap().bgrx, std::vector<uint8_t>(size_t(kClient.width) * kClient.height * 4, 0));
}

TEST_F(ViewerWorld, FilesItCannotShowGiveTheirReason) {
  const fs::path text = dir_ / "notes.txt";
  std::ofstream(text) << "not a picture\n";
  // What the general road cannot decode either: a picture whose coded bytes are cut short, and a
  // codec other than HEVC or AV1.
  z8::testing::HeifFile cut = oneImage("main_420_8bit_64x64", {{z8::testing::colrNclx(1, 1, 1, false)}});
  // Only the coded bytes are shortened before the file is built, so the container remains readable
  // and the failure arises in decoding.
  cut.items[0].payload.resize(40);
  z8::testing::HeifFile other;
  other.items.resize(1);
  other.items[0].id = 1;
  other.items[0].type = "j2k1";
  other.items[0].properties = {{z8::testing::ispe(64, 64)}};
  // Filler: the file is refused for its item type, before these bytes matter.
  other.items[0].payload = z8::testing::Bytes(64, 0x5A);
  const fs::path damaged = dir_ / "damaged.heic", j2k = dir_ / "j2k.heic";
  writeBytes(damaged, cut.build());
  writeBytes(j2k, other.build());
  struct Case {
    std::string path;
    ExitStatus status;
    // Looked for anywhere in the message with find, not just at its start, since the second case's
    // words come after those of preflight.
    const char* starts;
  } cases[] = {
      {damaged.string(), ExitStatus::refused,
       "cannot be converted: preflight refused it as an HDR image (PRIMARY_NOT_EXPLICIT_HDR)"},
      {j2k.string(), ExitStatus::refused, "nor can it be decoded the ordinary way: its primary image is of type"},
      {(dir_ / "missing.heic").string(), ExitStatus::inputUnreadable, "cannot open"},
      {text.string(), ExitStatus::refused, "cannot be converted: preflight refused it as an HDR image (PARSE)"},
  };
  // Matched to cases by index, so both lists must keep the same order.
  const char* plain[] = {
      "z8_view cannot show it: the coded data or the decoder configuration of an image is damaged.",
      "z8_view cannot show it: its primary image is of type 'j2k1', neither HEVC nor AV1.",
      "cannot open the file: No such file or directory.",
      "this is not a picture z8_view can read.",
  };
  // One core takes the failures in turn, so each message must fully replace the one before it.
  ViewerCore said(child_);
  said.resized(kClient);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Outcome<ShownImage> image = loadImage(c.path, loadOptions());
    ASSERT_FALSE(image.ok()) << c.path;
    EXPECT_EQ(image.failure().status, c.status) << c.path;
    EXPECT_NE(image.failure().message.find(c.starts), std::string::npos) << image.failure().message;
    // The status line in plain words after the path; the programs' words in the information.
    said.showFailure(c.path, image.failure());
    EXPECT_EQ(said.statusSubject(), c.path);
    EXPECT_EQ(said.statusLine().rfind(c.path + ": " + plain[i], 0), 0u) << said.statusLine();
    EXPECT_EQ(said.information(c.path), (std::vector<Fact>{{"File", c.path}, {"Why", image.failure().message}}));
  }
  // The window then says so, and a frame shown before is taken off the pane.
  std::shared_ptr<const ShownImage> jpeg = load(ultraHdrJpeg().string());
  ViewerCore core(child_);
  core.resized(kClient);
  core.show(jpeg, "hdr-pq-grid.jpg");
  ASSERT_FALSE(core.drawsSdr());
  core.showMessage("sdr-p3-refused.heic", "cannot be shown.");
  EXPECT_TRUE(core.drawsSdr());
  EXPECT_EQ(core.statusLine(), "sdr-p3-refused.heic: cannot be shown.");
  // closePane has not been called, so it is showMessage itself that released the pane's objects.
  EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{});
}

// z8_host's own PNGs open as the HEIF files they came from: the same HDR light from a 16-bit PQ
// PNG, the same SDR codes from an 8-bit one; a damaged PNG says so.
TEST_F(ViewerWorld, OpensTheToolkitsPngsAsTheirHeifFiles) {
  for (const char* name : {"hdr-pq-grid", "hdr-hlg-422-rotated", "sdr-bt709-10bit"}) {
    SCOPED_TRACE(name);
    const fs::path png = dir_ / (std::string(name) + ".png");
    const auto run = z8::testing::runProcess({Z8_HOST_PATH, sample(std::string(name) + ".heic"), png.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::shared_ptr<const ShownImage> fromPng = load(png.string());
    // Loaded without a compute library, since the comparison concerns the HDR light and the codes
    // of SDR files, neither of which needs it.
    std::shared_ptr<const ShownImage> fromHeif = load(sample(std::string(name) + ".heic"), {Z8_TOOLS_DIR, "", 1});
    ASSERT_TRUE(fromPng && fromHeif);
    EXPECT_EQ(fromPng->hdrSource, fromHeif->hdrSource);
    EXPECT_EQ(fromPng->hdr.width, fromHeif->hdr.width);
    EXPECT_EQ(fromPng->hdr.height, fromHeif->hdr.height);
    if (fromHeif->hdrSource) {
      // Bit-for-bit equality is possible because both roads start from the same decoded codes and
      // apply the same conversion.
      EXPECT_TRUE(fromPng->hdr.rgb == fromHeif->hdr.rgb);
      EXPECT_FALSE(fromPng->sdr);
    } else {
      ASSERT_TRUE(fromPng->sdr && fromHeif->sdr);
      EXPECT_TRUE(fromPng->sdr->rgb == fromHeif->sdr->rgb);
    }
  }
  const fs::path damaged = dir_ / "damaged.png";
  {
    // Uses the PNG that the loop above wrote last, and keeps its first half so that the signature
    // and header survive and the picture data ends early.
    std::ifstream in(dir_ / "sdr-bt709-10bit.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  Outcome<ShownImage> cut = loadImage(damaged.string(), loadOptions());
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.failure().status, ExitStatus::refused);
  ViewerCore core(child_);
  core.resized(kClient);
  core.showFailure(damaged.string(), cut.failure());
  EXPECT_EQ(core.statusLine(),
            damaged.string() + ": z8_view cannot show it: its PNG data is damaged (the file ends inside the picture).");
}

// Zoom, 1:1 and dragging present the view the core keeps, in HDR and in SDR alike.
TEST_F(ViewerWorld, ZoomAndDragPresentTheViewTheyMake) {
  std::shared_ptr<const ShownImage> image = load(ultraHdrJpeg().string());
  ASSERT_TRUE(image);
  ViewerCore core(child_);
  constexpr Size small{100, 80};
  core.resized(small);
  core.show(image, "hdr-pq-grid.jpg");
  ASSERT_TRUE(core.zoomPan().fitted());
  // The width decides, since 100 / 240 is smaller than 80 / 176. The same division is written out
  // here, so the doubles can be compared exactly.
  EXPECT_EQ(core.zoomPan().view().scaleX, 100.0 / 240);
  uint64_t last = core.sequence();
  auto expectShown = [&](const char* step, const View& view) {
    SCOPED_TRACE(step);
    EXPECT_GT(core.sequence(), last);
    last = core.sequence();
    const View& now = core.zoomPan().view();
    // Compared exactly, not within a tolerance: the expected views are whole numbers or 1.25,
    // which doubles hold without error.
    EXPECT_EQ(std::vector<double>({now.scaleX, now.scaleY, now.x, now.y}),
              std::vector<double>({view.scaleX, view.scaleY, view.x, view.y}));
    ASSERT_FALSE(core.drawsSdr());
    EXPECT_TRUE(standin::presents().back().backBuffer == composeHdrFrame(image->hdr, small, view).bytes);
  };
  // 1:1 around the window's centre: the picture point under it, (120, 89.2) of the fitted
  // 100 x 73 at (0, 3), stays there, on whole pixels.
  core.actualSize();
  // The window's centre is (50, 40), so the corner goes to 50 - 120 = -70 and 40 - 89.2 = -49.2,
  // rounded to -49.
  expectShown("actual size", {1, 1, 50 - 120, -49});
  core.drag(30, -1000);  // to the bottom edge: the window stays covered
  // Across, -70 + 30 = -40 is allowed. Down, -1049 would uncover the window, so it is held at 80 -
  // 176 = -96.
  expectShown("dragged", {1, 1, -40, 80 - 176});
  core.zoom(1, {0, 0});  // the picture point (40, 96) under the corner stays there
  // One step multiplies the scale by 1.25. The corner's picture point (40, 96) then needs the
  // offset -40 * 1.25 = -50 and -96 * 1.25 = -120.
  expectShown("zoomed", {1.25, 1.25, -50, -120});
  core.fitToWindow();
  EXPECT_TRUE(core.zoomPan().fitted());
  // 100 / 240 is 41.7%, shown rounded.
  EXPECT_EQ(core.information("").back(), (Fact{"Zoom", "fitted to the window, 42%"}));

  // On an SDR display the bitmap follows the same view.
  standin::display().adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  ++standin::display().dxgiGeneration;
  // displayChanged is not called: the present that actualSize causes finds the new mode by itself.
  // The fitted picture starts three rows down, so the point under the corner lies above it, and
  // the view is held at (0, 0) to keep the window covered.
  core.actualSize({0, 0});
  ASSERT_TRUE(core.drawsSdr());
  EXPECT_TRUE(core.sdrBitmap().bgrx == composeSdrBitmap(linearOf(*image->sdr), small, {1, 1, 0, 0}).bgrx);
  EXPECT_EQ(core.statusLine(), "hdr-pq-grid.jpg: Ultra HDR JPEG, 240 x 176, shown in SDR: display is not in HDR mode");
  EXPECT_EQ(core.closePane(), Z8_PANE_DONE);
  expectAllReleased();
}

}  // namespace
}  // namespace z8::view
