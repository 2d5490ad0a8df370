#include "z8/view/frame_composition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "z8/view/light.h"

namespace z8::view {
namespace {

uint16_t halfAt(const HalfFrame& f, uint32_t x, uint32_t y, int c) {
  const uint8_t* p = f.bytes.data() + size_t(y) * f.stride() + size_t(x) * 8 + 2 * size_t(c);
  return uint16_t(p[0] | p[1] << 8);
}

TEST(FrameComposition, FrameKeepsTheWindowsAspectInsideTheLimit) {
  struct Case {
    const char* label;
    Size client, frame;
  } cases[] = {
      {"small window as it is", {600, 500}, {600, 500}},
      {"exactly the limit", {1024, 1024}, {1024, 1024}},
      {"wide window halved", {2048, 1024}, {1024, 512}},
      {"tall window", {1500, 3000}, {512, 1024}},
      {"one row too wide", {1025, 1}, {1024, 1}},
      {"a thin sliver stays one pixel", {4000, 2}, {1024, 1}},
      {"empty", {0, 500}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(frameSizeFor(c.client), c.frame) << c.label;
}

TEST(FrameComposition, PictureFitsInsideTheFrameCentred) {
  struct Case {
    const char* label;
    Size picture, frame;
    Placement at;
  } cases[] = {
      {"wide picture in a square frame", {200, 100}, {100, 100}, {0, 25, 100, 50}},
      {"tall picture in a wide frame", {100, 400}, {300, 200}, {125, 0, 50, 200}},
      {"same aspect fills", {240, 176}, {120, 88}, {0, 0, 120, 88}},
      {"small picture grows to fit", {10, 10}, {50, 40}, {5, 0, 40, 40}},
      {"rounded height", {240, 176}, {100, 80}, {0, 3, 100, 73}},
      {"extreme aspect keeps one row", {10000, 1}, {100, 100}, {0, 49, 100, 1}},
      {"empty picture", {0, 10}, {100, 100}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(fitInside(c.picture, c.frame), c.at) << c.label;
}

TEST(FrameComposition, AreaResamplingAveragesWhatEachPixelCovers) {
  // One row of three pixels to two: the middle pixel is split between both.
  LinearPicture row{3, 1, {3, 0, 0, 6, 0, 0, -3, 9, 0}};
  LinearPicture two = resampleByArea(row, {2, 1});
  ASSERT_EQ(two.rgb.size(), 6u);
  EXPECT_FLOAT_EQ(two.rgb[0], (3 * 1.0f + 6 * 0.5f) / 1.5f);
  EXPECT_FLOAT_EQ(two.rgb[3], (6 * 0.5f - 3 * 1.0f) / 1.5f);  // a negative component survives
  EXPECT_FLOAT_EQ(two.rgb[4], 9 / 1.5f);

  // A 2 x 2 block to one pixel is its mean; one pixel to 3 x 2 is copied.
  LinearPicture block{2, 2, {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}};
  EXPECT_EQ(resampleByArea(block, {1, 1}).rgb, (std::vector<float>{7, 8, 9}));
  LinearPicture one{1, 1, {0.25f, -0.5f, 40}};
  LinearPicture grown = resampleByArea(one, {3, 2});
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ((std::vector<float>(grown.rgb.begin() + 3 * i, grown.rgb.begin() + 3 * i + 3)), one.rgb);

  // Any reduction keeps the mean light of the picture.
  LinearPicture noise{37, 23, {}};
  for (size_t i = 0; i < 37 * 23 * 3; ++i) noise.rgb.push_back(float((i * 2654435761u) % 1000) / 100);
  for (Size to : {Size{10, 7}, Size{36, 22}, Size{1, 1}}) {
    LinearPicture small = resampleByArea(noise, to);
    double before = 0, after = 0;
    for (float v : noise.rgb) before += v;
    for (float v : small.rgb) after += v;
    EXPECT_NEAR(after / small.rgb.size(), before / noise.rgb.size(), 1e-4) << to.width << "x" << to.height;
  }
}

TEST(FrameComposition, HdrFrameIsHalfFloatRgbaOnOpaqueBlack) {
  LinearPicture picture{2, 1, {1.0f, -0.5f, 65504.0f, 1e6f, 6.0e-8f, 0.0f}};
  HalfFrame f = composeHdrFrame(picture, {4, 4});
  ASSERT_EQ(f.width, 4u);
  ASSERT_EQ(f.bytes.size(), 4u * 4 * 8);
  // Two by one fits as four by two in rows 1 and 2; rows 0 and 3 are letterbox.
  for (uint32_t x = 0; x < 4; ++x) {
    for (uint32_t y : {0u, 3u}) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(halfAt(f, x, y, c), 0) << x << "," << y;
      EXPECT_EQ(halfAt(f, x, y, 3), 0x3C00);
    }
    const bool left = x < 2;
    EXPECT_EQ(halfAt(f, x, 1, 0), left ? 0x3C00 : 0x7BFF);  // 1e6 held at the largest half
    EXPECT_EQ(halfAt(f, x, 1, 1), left ? 0xB800 : 0x0001);  // -0.5; the smallest subnormal
    EXPECT_EQ(halfAt(f, x, 2, 2), left ? 0x7BFF : 0x0000);  // the largest half
    EXPECT_EQ(halfAt(f, x, 2, 3), 0x3C00);
  }
}

size_t nonFiniteHalves(const HalfFrame& f) {
  size_t n = 0;
  for (size_t at = 0; at + 1 < f.bytes.size(); at += 2) n += (f.bytes[at + 1] & 0x7C) == 0x7C;
  return n;
}

// Whatever the picture holds, the frame holds finite halves only: light beyond the half range is
// held at the largest one, what is no number is black.
TEST(FrameComposition, HdrFrameHoldsNoInfinityOrNan) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  LinearPicture picture{3,
                        2,
                        {inf, -inf, nan, 1e30f, -1e30f, 70000.0f, 1.0f, 2.0f, 3.0f,  //
                         65504.0f, 0.0f, -1.0f, 0.5f, nan, inf, 0.25f, 0.125f, 4.0f}};
  for (Size client : {Size{3, 2}, Size{800, 600}, Size{7, 3}}) {
    const HalfFrame f = composeHdrFrame(picture, client);
    EXPECT_EQ(nonFiniteHalves(f), 0u) << client.width << "x" << client.height;
  }
  const HalfFrame same = composeHdrFrame(picture, {3, 2});
  EXPECT_EQ(halfAt(same, 0, 0, 0), 0x7BFF);
  EXPECT_EQ(halfAt(same, 0, 0, 1), 0xFBFF);
  EXPECT_EQ(halfAt(same, 0, 0, 2), 0x0000);
  EXPECT_EQ(halfAt(same, 1, 0, 2), 0x7BFF);
}

TEST(FrameComposition, HalfFloatsRoundToNearestEven) {
  struct Case {
    float value;
    uint16_t half;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {2.5f, 0x4100},
      {1.00048828125f, 0x3C00},    // halfway between 1 and the next half: to even
      {1.00146484375f, 0x3C02},    // halfway above an odd mantissa: up
      {65520.0f, 0x7C00},          // rounds past the largest half
      {6.103515625e-05f, 0x0400},  // the smallest normal
      {2.98023224e-08f, 0x0000},   // half the smallest subnormal: to even, zero
  };
  for (const Case& c : cases) EXPECT_EQ(toHalf(c.value), c.half) << c.value;
  EXPECT_EQ(toHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
  EXPECT_NE(toHalf(std::numeric_limits<float>::quiet_NaN()) & 0x3FF, 0);
}

TEST(FrameComposition, SdrBitmapIsTheClientSizeWithThePictureFitted) {
  SdrPicture picture{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
  Bitmap b = composeSdrBitmap(picture, {6, 4});
  ASSERT_EQ(b.width, 6u);
  ASSERT_EQ(b.bgrx.size(), 6u * 4 * 4);
  auto px = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = b.bgrx.data() + (size_t(y) * 6 + x) * 4;
    return std::vector<int>{p[2], p[1], p[0], p[3]};
  };
  EXPECT_EQ(px(0, 0), (std::vector<int>{0, 0, 0, 0}));  // letterbox
  EXPECT_EQ(px(1, 0), (std::vector<int>{255, 0, 0, 0}));
  EXPECT_EQ(px(4, 1), (std::vector<int>{0, 255, 0, 0}));
  EXPECT_EQ(px(2, 3), (std::vector<int>{0, 0, 255, 0}));
  EXPECT_EQ(px(3, 2), (std::vector<int>{255, 255, 255, 0}));
  // Halving red and black averages light, not codes: 188, not 128.
  SdrPicture stripes{2, 1, {255, 0, 0, 0, 0, 0}};
  Bitmap half = composeSdrBitmap(stripes, {1, 1});
  EXPECT_EQ(half.bgrx[2], 188);
}

// A view places the picture anywhere at any scale: copied at 1:1, each pixel a block when zoomed
// in, black where no picture lies, and a window pixel half over the picture half as bright.
TEST(FrameComposition, AViewShowsThePictureWhereAndHowLargeItSays) {
  const LinearPicture two{2, 1, {1, 2, 3, 4, 5, 6}};
  auto reds = [](const LinearPicture& p) {
    std::vector<float> r;
    for (size_t i = 0; i < p.rgb.size(); i += 3) r.push_back(p.rgb[i]);
    return r;
  };
  struct Case {
    const char* label;
    Size size;
    View view;
    std::vector<float> red;
  } cases[] = {
      {"1:1, moved right by one", {4, 1}, {1, 1, 1, 0}, {0, 1, 4, 0}},
      {"1:1, half outside on the left", {2, 1}, {1, 1, -1, 0}, {4, 0}},
      {"twice as large", {4, 2}, {2, 2, 0, 0}, {1, 1, 4, 4, 1, 1, 4, 4}},
      {"half a pixel off", {3, 1}, {1, 1, 0.5, 0}, {0.5f, 2.5f, 2}},
      {"one window pixel for both", {1, 1}, {0.5, 1, 0, 0}, {2.5f}},
      {"nothing in view", {2, 1}, {1, 1, 5, 0}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(reds(renderView(two, c.size, c.view)), c.red) << c.label;

  // Fitted, a view gives what the area resampling gives.
  LinearPicture ramp{7, 5, {}};
  for (int i = 0; i < 7 * 5 * 3; ++i) ramp.rgb.push_back(float(i % 11) - 2);
  const Placement at = fitInside({7, 5}, {4, 4});
  const LinearPicture fitted = resampleByArea(ramp, {at.width, at.height});
  const LinearPicture viewed = renderView(ramp, {4, 4}, viewOf(at, {7, 5}));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const bool inside = x >= at.x && y >= at.y && x < at.x + at.width && y < at.y + at.height;
      for (int c = 0; c < 3; ++c) {
        const float want = inside ? fitted.rgb[((y - at.y) * at.width + (x - at.x)) * 3 + c] : 0;
        EXPECT_NEAR(viewed.rgb[(y * 4 + x) * 3 + c], want, 1e-5) << x << "," << y;
      }
    }
}

}  // namespace
}  // namespace z8::view
