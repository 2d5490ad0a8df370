// The frames the viewer hands out: a half-float scRGB frame for the pane and an SDR bitmap for
// GDI, each showing the picture in the child window as a view places it (fitted inside it,
// aspect kept, unless said otherwise), on black.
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

// Where a picture lies in a window or frame: picture pixel (px, py) covers
// [x + px * scaleX, x + (px + 1) * scaleX) across, and likewise down. Scale 0 shows nothing.
struct View {
  double scaleX = 0, scaleY = 0, x = 0, y = 0;
};

// The view of a placement of a picture of `picture` size.
View viewOf(Placement at, Size picture);

// The picture as `view` shows it in an image of `size`: each pixel the mean of the picture area
// it covers, the rest of it black. Only the picture's part inside `size` is read.
LinearPicture renderView(const LinearPicture& source, Size size, const View& view);

// sRGB codes to linear light, 1.0 the code 255.
LinearPicture linearOf(const SdrPicture& picture);

// Half-float RGBA rows (R, G, B, A = 1), width * 8 bytes apart: DXGI_FORMAT_R16G16B16A16_FLOAT.
struct HalfFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  uint32_t stride() const { return width * 8; }
};

HalfFrame composeHdrFrame(const LinearPicture& picture, Size client);
// `view` in the window's pixels; the frame, smaller than the window where the window is large,
// shows the same.
HalfFrame composeHdrFrame(const LinearPicture& picture, Size client, const View& view);

// Top-down rows of B, G, R, 0 bytes, width * 4 bytes apart, as a 32-bit DIB section holds them.
struct Bitmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgrx;
};

// At the client's own size: GDI draws it one to one. Resampled in linear light.
Bitmap composeSdrBitmap(const SdrPicture& picture, Size client);
// From the picture's linear light (linearOf, made once per picture), as `view` shows it.
Bitmap composeSdrBitmap(const LinearPicture& linearSdr, Size client, const View& view);

}  // namespace z8::view
