/*
 * Checks where layoutFrame() puts the picture, the information panel and the status line for a
 * client size, a DPI and two switches. Only numbers go in and come out, so no window or monitor is
 * needed. The rows cover the usual scales, full screen and client areas too small for their
 * contents.
 */
#include "z8/view/frame_layout.h"

#include <gtest/gtest.h>

namespace z8::view {
namespace {

// The children in the client area of the window's default size (792 x 573 inside an 800 x 600
// frame at 100%) and at the monitors' usual scales: what was 22 pixels of status line at 100% is
// 33 at 150%, so the text keeps its size in points.
TEST(FrameLayout, PlacesTheChildrenAtTheMonitorsScale) {
  // Each child is x, y, width, height and whether it shows. At 120 DPI the status strip is 22 x
  // 1.25 = 27.5, rounded to 28, so the picture is 716 - 28 = 688 high; the panel is 340 x 1.25 =
  // 425 wide and leaves 990 - 425 = 565.
  struct Case {
    const char* label;
    Size client;
    uint32_t dpi;
    bool information, fullScreen;
    FrameLayout want;
  } cases[] = {
      {"100%",
       {792, 573},
       96,
       false,
       false,
       {{0, 0, 792, 551, true}, {792, 0, 0, 551, false}, {4, 555, 784, 18, true}}},
      {"100% with the information",
       {792, 573},
       96,
       true,
       false,
       {{0, 0, 452, 551, true}, {452, 0, 340, 551, true}, {4, 555, 784, 18, true}}},
      {"125%, 27.5 rounded up",
       {990, 716},
       120,
       true,
       false,
       {{0, 0, 565, 688, true}, {565, 0, 425, 688, true}, {5, 693, 980, 23, true}}},
      {"150%",
       {1188, 860},
       144,
       true,
       false,
       {{0, 0, 678, 827, true}, {678, 0, 510, 827, true}, {6, 833, 1176, 27, true}}},
      {"200%",
       {1584, 1146},
       192,
       false,
       false,
       {{0, 0, 1584, 1102, true}, {1584, 0, 0, 1102, false}, {8, 1110, 1568, 36, true}}},
      {"full screen at 150%: the picture alone",
       {2560, 1440},
       144,
       true,
       true,
       {{0, 0, 2560, 1440, true}, {2560, 0, 0, 1440, false}, {6, 1446, 2548, 0, false}}},
      {"a window smaller than the texts at 200%",
       {10, 20},
       192,
       true,
       false,
       {{0, 0, 0, 0, true}, {0, 0, 10, 0, true}, {8, 8, 0, 36, true}}},
      {"an empty client area",
       {0, 0},
       144,
       false,
       false,
       {{0, 0, 0, 0, true}, {0, 0, 0, 0, false}, {6, 6, 0, 27, true}}},
  };
  for (const Case& c : cases) {
    // Sizes stop at zero: at 192 DPI the strip wants 44 of 20 pixels, so the picture's height is
    // 0, not -24. Full screen overrides the information switch.
    const FrameLayout got = layoutFrame(c.client, c.dpi, c.information, c.fullScreen);
    EXPECT_EQ(got, c.want) << c.label << ": picture " << got.picture.x << "," << got.picture.y << " "
                           << got.picture.width << "x" << got.picture.height << ", information " << got.information.x
                           << " " << got.information.width << "x" << got.information.height << ", status "
                           << got.status.x << "," << got.status.y << " " << got.status.width << "x"
                           << got.status.height;
  }
}

}  // namespace
}  // namespace z8::view
