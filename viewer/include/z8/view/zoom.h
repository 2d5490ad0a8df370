// How the picture lies in the window: fitted (never enlarged, so a small picture keeps its
// pixels), at 1:1, or at a scale the wheel chose around the pointer, moved by dragging.
#pragma once

#include "z8/view/frame_composition.h"

namespace z8::view {

// The wheel's steps: one notch of a wheel (120 units) scales by this much.
constexpr double kZoomPerNotch = 1.25;
// The largest scale: one picture pixel as 32 x 32 window pixels.
constexpr double kMostZoom = 32;

struct Point {
  double x = 0, y = 0;
};

class ZoomPan {
 public:
  // A new picture or window size. A new picture is fitted; a window of another size keeps a
  // fitted picture fitted and a chosen scale where it is, around the window's centre.
  void setPicture(Size picture);
  void setClient(Size client);

  void fit();
  // 1:1 with the picture point under `around` (in the window) kept there.
  void actualSize(Point around);
  void actualSize() { actualSize({client_.width / 2.0, client_.height / 2.0}); }
  // `notches` of the wheel (positive: closer), the picture point under `pointer` kept there.
  // Never below the fitted scale nor above kMostZoom.
  void zoom(double notches, Point pointer);
  // Moves the picture with the pointer; a side that fits inside the window stays centred, a
  // larger one keeps the window covered.
  void drag(double dx, double dy);

  bool fitted() const { return fitted_; }
  double scale() const { return view_.scaleX; }
  // For composition, in window pixels.
  const View& view() const { return view_; }

 private:
  double fitScale() const;
  void clamp();

  Size picture_, client_;
  bool fitted_ = true;
  View view_;
};

}  // namespace z8::view
