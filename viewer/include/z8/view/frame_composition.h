// The frames the viewer hands out: a half-float scRGB frame for the pane and an SDR bitmap for
// GDI, each showing the picture fitted inside the child window, aspect kept, on black.
#pragma once

#include <cstdint>
#include <vector>

#include "z8/view/picture.h"

namespace z8::view {

constexpr uint32_t kMaxFrameSide = 1024;  // the pane's limit

struct Size {
  uint32_t width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Placement {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The pane's swap chain stretches its buffers over the whole window, so a frame has the
// window's aspect, shrunk to fit inside 1024 x 1024. Empty for an empty window.
Size frameSizeFor(Size client);

// Where a picture lands in a frame: as large as fits, aspect kept, centred. Empty for an empty
// picture or frame.
Placement fitInside(Size picture, Size frame);

// Each destination pixel is the mean of the source area it covers, weighted by overlap.
LinearPicture resampleByArea(const LinearPicture& source, Size size);

// Half-float RGBA rows (R, G, B, A = 1), width * 8 bytes apart: DXGI_FORMAT_R16G16B16A16_FLOAT.
struct HalfFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  uint32_t stride() const { return width * 8; }
};

HalfFrame composeHdrFrame(const LinearPicture& picture, Size client);

// Top-down rows of B, G, R, 0 bytes, width * 4 bytes apart, as a 32-bit DIB section holds them.
struct Bitmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgrx;
};

// At the client's own size: GDI draws it one to one. Resampled in linear light.
Bitmap composeSdrBitmap(const SdrPicture& picture, Size client);

}  // namespace z8::view
