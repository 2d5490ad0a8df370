/*
 * Checks the Y'CbCr to RGB conversion against arithmetic written out separately: upsampling taps
 * on a ramp, the matrix in both ranges, 8-bit output, rotation, and a double-precision reference
 * at each siting. Two further cases compare a five-thread run with a default one and track which
 * source rows are read after being reported as passed. Uniform images isolate the matrix from the
 * upsampling, and the random ones use fixed seeds, so that a failure can be repeated.
 */
#include "z8/colour/colour_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <string>

namespace z8::colour {
namespace {

// Upsampling a chroma ramp must give the ramp's value at each luma sample's position, measured
// in chroma samples from the first one and clamped to the plane: left and top sitings put
// chroma sample i on luma sample 2i, centre siting halfway to 2i+1, bottom siting on 2i+1.
TEST(ChromaUpsampling, InterpolatesARampAtEverySiting) {
  struct Row {
    const char* label;
    uint32_t location;
    bool vertical;
    double offset;  // luma position of chroma sample 0
  } rows[] = {
      {"unspecified is left", 0, false, 0.0},
      {"left", 1, false, 0.0},
      {"center", 2, false, 0.5},
      {"top-left", 3, false, 0.0},
      {"top", 4, false, 0.5},
      {"bottom-left", 5, false, 0.0},
      {"bottom", 6, false, 0.5},
      {"unspecified rows", 0, true, 0.5},
      {"left rows", 1, true, 0.5},
      {"center rows", 2, true, 0.5},
      {"top-left rows", 3, true, 0.0},
      {"top rows", 4, true, 0.0},
      {"bottom-left rows", 5, true, 1.0},
      {"bottom rows", 6, true, 1.0},
  };
  for (const auto& row : rows) {
    // Both lengths have 5 chroma samples but end differently. With offset 0, the last of 9 luma
    // samples falls exactly on chroma sample 4, while the last of 10 falls at 4.5 and must be
    // clamped.
    for (uint32_t luma : {9u, 10u}) {
      uint32_t chroma = (luma + 1) / 2;
      auto taps = row.vertical ? verticalTaps(luma, chroma, row.location) : horizontalTaps(luma, chroma, row.location);
      ASSERT_EQ(taps.size(), luma);
      for (uint32_t x = 0; x < luma; ++x) {
        // With offset 0.5, x = 0 gives -0.25, clamped to 0, and x = 3 gives 1.25.
        double at = std::clamp((x - row.offset) / 2.0, 0.0, double(chroma - 1));
        // Chroma sample i of the ramp has the value 16 * i, and farWeight counts quarters. At
        // position 1.25, near = 1, far = 2 and farWeight = 1 give (3 * 16 + 1 * 32) / 4 = 20,
        // which is 16 * 1.25.
        double got = ((4.0 - taps[x].farWeight) * 16 * taps[x].near + taps[x].farWeight * 16.0 * taps[x].far) / 4.0;
        EXPECT_DOUBLE_EQ(got, 16 * at) << row.label << ", " << luma << " samples, x=" << x;
      }
    }
  }
}

struct Codes {
  uint16_t y, cb, cr;
};

// H.273 forward equations, written out here independently of the host's inverse.
Codes forward(double r, double g, double b, int matrix, bool full) {
  // Codes other than 9 and 1 take the last pair of weights, which is what the tests need for code
  // 5.
  double kr = matrix == 9 ? 0.2627 : matrix == 1 ? 0.2126 : 0.299;
  double kb = matrix == 9 ? 0.0593 : matrix == 1 ? 0.0722 : 0.114;
  double y = kr * r + (1 - kr - kb) * g + kb * b;
  // The divisors bring both differences into -0.5 to 0.5: pure blue has b - y = 1 - kb, so pb is
  // 0.5.
  double pb = (b - y) / (2 * (1 - kb)), pr = (r - y) / (2 * (1 - kr));
  auto q = [](double v) { return uint16_t(std::lround(std::clamp(v, 0.0, 1023.0))); };
  // Pure blue in full range gives 1023 * 0.5 + 512 = 1023.5, which q holds at 1023; in limited
  // range it gives 896 * 0.5 + 512 = 960.
  if (full) return {q(1023 * y), q(1023 * pb + 512), q(1023 * pr + 512)};
  return {q(876 * y + 64), q(896 * pb + 512), q(896 * pr + 512)};
}

// With all samples of a plane equal, interpolating chroma changes nothing, so what a test sees
// comes from the matrix and range alone.
picture::YcbcrImage uniform(uint32_t w, uint32_t h, uint32_t format, Codes c) {
  picture::YcbcrImage img = picture::YcbcrImage::blank(w, h, format);
  std::fill(img.y.begin(), img.y.end(), c.y);
  std::fill(img.cb.begin(), img.cb.end(), c.cb);
  std::fill(img.cr.begin(), img.cr.end(), c.cr);
  return img;
}

// Reads three big-endian 16-bit samples, 6 bytes a pixel, so it suits only images converted with
// 16-bit output.
std::array<double, 3> pixel16(const picture::RgbImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = img.row(y) + x * 6;
  return {((p[0] << 8) | p[1]) / 65535.0, ((p[2] << 8) | p[3]) / 65535.0, ((p[4] << 8) | p[5]) / 65535.0};
}

TEST(ColourMatrix, InvertsTheForwardEquationsOfEachMatrixAndRange) {
  const std::array<double, 3> colours[] = {{1, 0, 0}, {0, 1, 0},         {0, 0, 1},       {1, 1, 1},
                                           {0, 0, 0}, {0.25, 0.5, 0.75}, {0.9, 0.6, 0.1}, {0.05, 0.8, 0.7}};
  for (int matrix : {9, 1, 5})
    for (bool full : {false, true})
      for (const auto& c : colours) {
        ConversionOptions options;
        options.weights = lumaWeightsFor(uint32_t(matrix));
        options.fullRange = full;
        picture::RgbImage out = convertToRgb(uniform(2, 2, 1, forward(c[0], c[1], c[2], matrix, full)), options);
        auto got = pixel16(out, 1, 1);
        // 10-bit rounding of Y'CbCr moves R'G'B' by at most about 1.5 codes of 1023.
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(got[i], c[i], 1.6 / 1023) << "matrix " << matrix << (full ? " full" : " limited") << " colour "
                                                << c[0] << "," << c[1] << "," << c[2] << " channel " << i;
      }
}

// Codes outside the nominal range must saturate, not wrap: limited code 4 is (4 - 64) / 876, about
// -0.07, and has to come out as 0. The 0xFFFF row feeds a code wider than 10 bits.
TEST(ColourMatrix, MapsRangeEndsToZeroAndFullScaleAndClampsBeyondThem) {
  struct Row {
    const char* label;
    bool full;
    Codes codes;
    uint16_t expected;
  } rows[] = {
      {"limited black", false, {64, 512, 512}, 0},
      {"limited white", false, {940, 512, 512}, 65535},
      {"limited footroom", false, {4, 512, 512}, 0},
      {"limited headroom", false, {1019, 512, 512}, 65535},
      {"full black", true, {0, 512, 512}, 0},
      {"full white", true, {1023, 512, 512}, 65535},
      {"out-of-range code", true, {0xFFFF, 512, 512}, 65535},
  };
  for (const auto& row : rows) {
    ConversionOptions options;
    options.weights = lumaWeightsFor(9);
    options.fullRange = row.full;
    picture::RgbImage out = convertToRgb(uniform(2, 2, 1, row.codes), options);
    const uint8_t* p = out.row(0);
    // Chroma 512 is neutral, so red, green and blue must all equal the expected value.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((p[2 * i] << 8) | p[2 * i + 1], row.expected) << row.label;
  }
}

TEST(ColourConversion, WritesEightBitSamplesForEightBitOutput) {
  ConversionOptions options;
  options.weights = lumaWeightsFor(1);
  options.fullRange = true;
  options.outputBits = 8;
  picture::RgbImage out = convertToRgb(uniform(2, 1, 2, {512, 512, 512}), options);
  EXPECT_EQ(out.bitDepth, 8u);
  // Two pixels of three one-byte samples make 6 bytes, so this also checks that the row has no
  // padding.
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()),
            std::vector<uint8_t>(6, 128));  // 512 / 1023 * 255 = 127.6
}

// A grey 3 x 2 image whose samples are a..f row by row:
//   a b c
//   d e f
TEST(Rotation, TurnsAnticlockwiseByQuarterTurns) {
  const uint16_t a = 100, b = 200, c = 300, d = 400, e = 500, f = 600;
  struct Row {
    uint32_t rotation;
    uint32_t width, height;
    std::vector<uint16_t> expected;
  } rows[] = {
      {0, 3, 2, {a, b, c, d, e, f}},
      {1, 2, 3, {c, f, b, e, a, d}},  // the right column becomes the top row
      {2, 3, 2, {f, e, d, c, b, a}},
      {3, 2, 3, {d, a, e, b, f, c}},  // the left column becomes the top row
  };
  for (const auto& row : rows) {
    // Neutral chroma and full range make each output channel equal to luma, so scaling by 1023
    // gives back the original code and shows where each sample went.
    picture::YcbcrImage img = uniform(3, 2, 1, {0, 512, 512});
    img.y = {a, b, c, d, e, f};
    ConversionOptions options;
    options.weights = lumaWeightsFor(9);
    options.fullRange = true;
    options.rotation = row.rotation;
    picture::RgbImage out = convertToRgb(img, options);
    ASSERT_EQ(out.width, row.width) << "rotation " << row.rotation;
    ASSERT_EQ(out.height, row.height) << "rotation " << row.rotation;
    std::vector<uint16_t> got;
    for (uint32_t y = 0; y < out.height; ++y)
      for (uint32_t x = 0; x < out.width; ++x) got.push_back(uint16_t(std::lround(pixel16(out, x, y)[1] * 1023)));
    EXPECT_EQ(got, row.expected) << "rotation " << row.rotation;
  }
}

// The conversion against a plain reference built from the upsampling taps and the matrix in
// double precision, for every siting, both chroma formats and an odd size.
TEST(ColourConversion, MatchesAReferenceOfTapsAndMatrixAtEverySiting) {
  std::mt19937 rng(3);
  for (uint32_t format : {1u, 2u})
    for (uint32_t location = 0; location <= 6; ++location) {
      picture::YcbcrImage img = picture::YcbcrImage::blank(13, 9, format);
      // Codes run from 300 to 699, inside the limited range. Strong chroma can still push R'G'B'
      // outside 0 to 1, which is why the reference is clamped too.
      for (auto* plane : {&img.y, &img.cb, &img.cr})
        for (auto& v : *plane) v = uint16_t(300 + rng() % 400);
      ConversionOptions options;
      options.weights = lumaWeightsFor(1);
      options.chromaLocation = location;
      picture::RgbImage out = convertToRgb(img, options);
      auto h = horizontalTaps(13, img.chromaWidth, location);
      auto v = format == 1 ? verticalTaps(9, img.chromaHeight, location) : std::vector<ChromaTap>{};
      // Blends vertically at the two chroma columns first, then horizontally between them. It
      // stays in floating point, so the reference has no rounding to an integer between the two
      // steps.
      auto up = [&](const std::vector<uint16_t>& plane, uint32_t x, uint32_t y) {
        // Format 2 has a chroma row for each luma row, so near and far are both y and the far
        // weight is zero.
        ChromaTap vt = format == 1 ? v[y] : ChromaTap{y, y, 0};
        auto at = [&](uint32_t cx) {
          return ((4.0 - vt.farWeight) * plane[vt.near * img.chromaWidth + cx] +
                  vt.farWeight * plane[vt.far * img.chromaWidth + cx]) /
                 4.0;
        };
        return ((4.0 - h[x].farWeight) * at(h[x].near) + h[x].farWeight * at(h[x].far)) / 4.0;
      };
      for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 13; ++x) {
          // Limited-range scaling: the options leave fullRange alone, so the comparison holds only
          // while its default is false.
          double yy = (img.y[y * 13 + x] - 64) / 876.0;
          double cb = (up(img.cb, x, y) - 512) / 896.0, cr = (up(img.cr, x, y) - 512) / 896.0;
          double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
          // Green is what remains of luma after the red and blue shares, divided by its own
          // weight: the luma equation solved for g.
          double r = yy + 2 * (1 - kr) * cr, b = yy + 2 * (1 - kb) * cb, g = (yy - kr * r - kb * b) / kg;
          auto got = pixel16(out, x, y);
          double want[3] = {std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0)};
          for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(got[size_t(c)], want[c], 1.5 / 65535)
                << "format " << format << " location " << location << " at " << x << "," << y << " channel " << c;
        }
    }
}

TEST(ColourConversion, GivesTheSameResultOnManyThreadsAsOnOne) {
  std::mt19937 rng(7);
  // 77 rows do not divide evenly among 5 threads, and codes over the full 0 to 1023 bring the
  // clamps into play as well.
  picture::YcbcrImage img = picture::YcbcrImage::blank(101, 77, 1);
  for (auto* plane : {&img.y, &img.cb, &img.cr})
    for (auto& v : *plane) v = uint16_t(rng() % 1024);
  for (uint32_t rotation = 0; rotation < 4; ++rotation) {
    ConversionOptions options;
    options.weights = lumaWeightsFor(9);
    options.rotation = rotation;
    options.chromaLocation = 2;
    picture::RgbImage one = convertToRgb(img, options);
    options.threads = 5;
    // Requires identical words, with no tolerance. Comparing with == inside EXPECT_TRUE keeps a
    // failure from printing both buffers.
    EXPECT_TRUE(convertToRgb(img, options).words == one.words) << "rotation " << rotation;
  }
}

// A source that records what the conversion tells it has been passed, and fails any read of a
// row it was told would not be read again: what lets the decoded tiles be freed as it goes.
class WatchedPlanes : public picture::YcbcrImage {
 public:
  // The lock covers the check and the copy together, so passed() cannot move the limit between
  // them when several threads run.
  void lumaRow(uint32_t y, uint16_t* out) const override {
    std::lock_guard lock(mutex_);
    // luma_ is a count of rows, so rows 0 to luma_ - 1 are finished while row luma_ may still be
    // read.
    if (y < luma_) lateReads_++;
    YcbcrImage::lumaRow(y, out);
  }
  void chromaRows(uint32_t cy, uint16_t* cb, uint16_t* cr) const override {
    std::lock_guard lock(mutex_);
    if (cy < chroma_) lateReads_++;
    YcbcrImage::chromaRows(cy, cb, cr);
  }
  void passed(uint32_t lumaRows, uint32_t chromaRows) const override {
    std::lock_guard lock(mutex_);
    // Both limits may stay where they are between calls but must not shrink, even when different
    // threads report them.
    if (lumaRows < luma_ || chromaRows < chroma_) backwards_++;
    luma_ = lumaRows, chroma_ = chromaRows;
    ++calls_;
  }
  // The overridden functions are const, so the lock and the records they update have to be
  // mutable.
  mutable std::mutex mutex_;
  mutable uint32_t luma_ = 0, chroma_ = 0;
  mutable int lateReads_ = 0, backwards_ = 0, calls_ = 0;
};

// The sitings cover the three vertical offsets of the ramp test: 0.5 for 0 and 2, 0 for 3, and 1
// for 5. They change which chroma rows a luma row needs, and so when a row can be given up.
TEST(ColourConversion, ReadsNoRowAgainOnceItHasSaidItPassedIt) {
  for (uint32_t format : {1u, 2u})
    for (uint32_t location : {0u, 2u, 3u, 5u})
      for (unsigned threads : {1u, 6u}) {
        WatchedPlanes img;
        // The cast assigns the base part only. The records of this fresh object keep their zeros,
        // and the mutex, which cannot be assigned, is left alone.
        static_cast<picture::YcbcrImage&>(img) = picture::YcbcrImage::blank(64, 301, format);
        ConversionOptions options;
        options.weights = lumaWeightsFor(9);
        options.chromaLocation = location;
        options.threads = threads;
        convertToRgb(img, options);
        const std::string label = "format " + std::to_string(format) + ", siting " + std::to_string(location) +
                                  ", threads " + std::to_string(threads);
        EXPECT_EQ(img.lateReads_, 0) << label;
        EXPECT_EQ(img.backwards_, 0) << label;
        // On one thread the rows are passed strip by strip; on several, how far each call
        // reaches depends on the threads' timing.
        if (threads == 1) { EXPECT_GT(img.calls_, 2) << label; }
        // By the end each row must have been reported as passed; without this check, a conversion
        // that stopped reporting early would still meet the two zero counts above.
        EXPECT_EQ(img.luma_, img.height) << label;
        EXPECT_EQ(img.chroma_, img.chromaHeight) << label;
      }
}

}  // namespace
}  // namespace z8::colour
