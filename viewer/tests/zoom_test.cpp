#include "z8/view/zoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace z8::view {
namespace {

std::vector<double> parts(const View& v) { return {v.scaleX, v.scaleY, v.x, v.y}; }

// The picture point under a window point.
Point pictureAt(const ZoomPan& z, Point window) {
  return {(window.x - z.view().x) / z.view().scaleX, (window.y - z.view().y) / z.view().scaleY};
}

TEST(Zoom, FitsALargePictureAndLeavesASmallOneAtItsOwnSize) {
  struct Case {
    const char* label;
    Size picture, client;
    View view;
  } cases[] = {
      {"wide picture shrunk to the width", {400, 200}, {100, 100}, {0.25, 0.25, 0, 25}},
      {"small picture centred, not enlarged", {10, 10}, {50, 40}, {1, 1, 20, 15}},
      {"exactly the window", {100, 80}, {100, 80}, {1, 1, 0, 0}},
      {"odd room rounds down", {10, 10}, {15, 15}, {1, 1, 2, 2}},
      {"empty window", {10, 10}, {0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ZoomPan z;
    z.setClient(c.client);
    z.setPicture(c.picture);
    EXPECT_TRUE(z.fitted()) << c.label;
    EXPECT_EQ(parts(z.view()), parts(c.view)) << c.label;
  }
}

TEST(Zoom, TheWheelKeepsThePointUnderThePointerAndStaysInItsRange) {
  ZoomPan z;
  z.setClient({100, 100});
  z.setPicture({400, 200});
  const Point pointer{30, 60};
  const Point before = pictureAt(z, pointer);
  z.zoom(5, pointer);  // far enough that the picture covers the window both ways
  EXPECT_FALSE(z.fitted());
  EXPECT_DOUBLE_EQ(z.scale(), 0.25 * 1.25 * 1.25 * 1.25 * 1.25 * 1.25);
  // On whole window pixels: the point moves by less than one of them.
  const Point after = pictureAt(z, pointer);
  EXPECT_NEAR(after.x, before.x, 1 / z.scale());
  EXPECT_NEAR(after.y, before.y, 1 / z.scale());
  z.zoom(100, pointer);
  EXPECT_EQ(z.scale(), kMostZoom);
  z.zoom(-1000, pointer);  // never below the fitted scale: fitted again
  EXPECT_TRUE(z.fitted());
  EXPECT_EQ(parts(z.view()), parts({0.25, 0.25, 0, 25}));
}

TEST(Zoom, ActualSizeAndDraggingKeepTheWindowCovered) {
  ZoomPan z;
  z.setClient({100, 100});
  z.setPicture({400, 200});
  z.actualSize({50, 50});  // picture point (200, 100) stays at the window's centre
  EXPECT_EQ(parts(z.view()), parts({1, 1, -150, -50}));
  z.drag(1000, 10);  // the left edge stops at the window's
  EXPECT_EQ(parts(z.view()), parts({1, 1, 0, -40}));
  z.drag(-10000, -10000);
  EXPECT_EQ(parts(z.view()), parts({1, 1, -300, -100}));
  // A wider window keeps the point at its centre; one wider than the picture centres it.
  z.setClient({200, 100});
  EXPECT_EQ(parts(z.view()), parts({1, 1, -200, -100}));
  z.setClient({500, 300});
  EXPECT_EQ(parts(z.view()), parts({1, 1, 50, 50}));
  // A fitted picture follows the window.
  z.fit();
  z.setClient({200, 200});
  EXPECT_EQ(parts(z.view()), parts({0.5, 0.5, 0, 50}));
}

}  // namespace
}  // namespace z8::view
