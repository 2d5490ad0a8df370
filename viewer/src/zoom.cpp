#include "z8/view/zoom.h"

#include <algorithm>
#include <cmath>

namespace z8::view {
namespace {

// One axis: a picture no larger than the window is centred; a larger one covers it. Offsets are
// whole window pixels, so that at 1:1 every picture pixel is one window pixel.
double placeAxis(double offset, double extent, uint32_t window) {
  if (extent <= window) return std::floor((window - extent) / 2);
  return std::round(std::clamp(offset, window - extent, 0.0));
}

}  // namespace

void ZoomPan::setPicture(Size picture) {
  picture_ = picture;
  fit();
}

void ZoomPan::setClient(Size client) {
  const Size before = client_;
  client_ = client;
  if (fitted_ || before.width == 0 || before.height == 0) {
    fit();
    return;
  }
  // The picture point at the old window's centre goes to the new one's.
  view_.x += (double(client.width) - before.width) / 2;
  view_.y += (double(client.height) - before.height) / 2;
  clamp();
}

double ZoomPan::fitScale() const {
  if (picture_.width == 0 || picture_.height == 0) return 1;
  return std::min({1.0, double(client_.width) / picture_.width, double(client_.height) / picture_.height});
}

void ZoomPan::fit() {
  fitted_ = true;
  if (picture_.width == 0 || picture_.height == 0 || client_.width == 0 || client_.height == 0) {
    view_ = {};
    return;
  }
  if (picture_.width <= client_.width && picture_.height <= client_.height) {
    view_ = {1, 1, 0, 0};
    clamp();
    return;
  }
  // fitInside's whole pixels: the limiting side fills the window exactly.
  view_ = viewOf(fitInside(picture_, client_), picture_);
}

void ZoomPan::actualSize(Point around) {
  if (picture_.width == 0 || view_.scaleX <= 0) return;
  const double px = (around.x - view_.x) / view_.scaleX, py = (around.y - view_.y) / view_.scaleY;
  fitted_ = false;
  view_ = {1, 1, around.x - px, around.y - py};
  clamp();
}

void ZoomPan::zoom(double notches, Point pointer) {
  if (picture_.width == 0 || view_.scaleX <= 0 || notches == 0) return;
  const double now = std::min(view_.scaleX, view_.scaleY);
  const double wanted = std::clamp(now * std::pow(kZoomPerNotch, notches), fitScale(), kMostZoom);
  if (wanted <= fitScale()) {
    fit();
    return;
  }
  const double px = (pointer.x - view_.x) / view_.scaleX, py = (pointer.y - view_.y) / view_.scaleY;
  fitted_ = false;
  view_ = {wanted, wanted, pointer.x - px * wanted, pointer.y - py * wanted};
  clamp();
}

void ZoomPan::drag(double dx, double dy) {
  if (picture_.width == 0 || view_.scaleX <= 0) return;
  view_.x += dx;
  view_.y += dy;
  clamp();
}

void ZoomPan::clamp() {
  view_.x = placeAxis(view_.x, picture_.width * view_.scaleX, client_.width);
  view_.y = placeAxis(view_.y, picture_.height * view_.scaleY, client_.height);
}

}  // namespace z8::view
