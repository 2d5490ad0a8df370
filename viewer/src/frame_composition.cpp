/*
 * Scales linear-light pictures to a window and packs them as half-float frames for HDR or as 8-bit
 * BGRX bitmaps for SDR. Both forms either fit the whole picture, through fitInside and
 * resampleByArea, or follow a View of scale and offset, through renderView. Either way the
 * weighted source pixels are worked out per axis, rows are widened first and columns summed after,
 * and only the result is clamped or turned into sRGB codes, so averaging happens on light. An
 * empty client gives an empty result.
 */
#include "z8/view/frame_composition.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "z8/view/light.h"

namespace z8::view {
namespace {

// The source pixels one destination pixel covers along one axis, with their overlaps.
struct Span {
  // weights[k] belongs to source pixel first + k.
  uint32_t first = 0;
  std::vector<double> weights;  // sum to 1
};

// Splits `from` pixels evenly over `to`. For 3 to 2 the step is 1.5: destination 0 covers [0, 1.5)
// with weights 2/3 and 1/3 from pixel 0, destination 1 covers [1.5, 3) with weights 1/3 and 2/3
// from pixel 1. Enlarging works the same way, with a step below 1. Neither count may be 0;
// resampleByArea sees to that.
std::vector<Span> spans(uint32_t from, uint32_t to) {
  std::vector<Span> out(to);
  const double step = double(from) / to;
  for (uint32_t i = 0; i < to; ++i) {
    const double begin = i * step, end = (i + 1) * step;
    Span& s = out[i];
    // Rounding in i * step could reach `from` itself; the cap keeps the index on a real pixel.
    s.first = std::min(uint32_t(begin), from - 1);
    for (uint32_t k = s.first; k < from && k < end; ++k) {
      const double overlap = std::min(end, double(k + 1)) - std::max(begin, double(k));
      if (overlap > 0) s.weights.push_back(overlap / step);
    }
    // Should rounding leave no overlap at all, the first pixel counts whole, so no destination
    // pixel turns black.
    if (s.weights.empty()) s.weights.push_back(1);
  }
  return out;
}

// The picture pixels each of `to` destination pixels covers, where picture pixel k covers
// [offset + k * scale, offset + (k + 1) * scale): weights are the covered fraction of the
// destination pixel, so a pixel only partly over the picture is partly black.
std::vector<Span> viewSpans(uint32_t from, uint32_t to, double scale, double offset) {
  std::vector<Span> out(to);
  // Empty spans draw as black, and the divisions below never meet a scale of 0.
  if (scale <= 0) return out;
  for (uint32_t i = 0; i < to; ++i) {
    // The destination pixel's edges in picture pixels, cut to the picture. With scale 2 and offset
    // 0.5, destination 0 runs from -0.25 to 0.25 and is cut to [0, 0.25); its weight is 0.25 * 2 =
    // 0.5, so it is half black. A pixel wholly outside has begin >= end and keeps an empty span.
    const double begin = std::max(0.0, (i - offset) / scale), end = std::min(double(from), (i + 1 - offset) / scale);
    if (!(begin < end)) continue;
    Span& s = out[i];
    s.first = uint32_t(begin);
    for (uint32_t k = s.first; k < from && k < end; ++k) {
      const double overlap = std::min(end, double(k + 1)) - std::max(begin, double(k));
      s.weights.push_back(std::max(0.0, overlap) * scale);
    }
  }
  return out;
}

// The pane takes any half, but an infinity or a NaN poisons what the compositor blends with it:
// the frame holds the largest finite halves instead, and black for what is no number at all.
constexpr float kLargestHalf = 65504.0f;

// One source row's R, G, B, each destination column the weighted sum of the columns it covers.
void widenRow(const float* row, const std::vector<Span>& across, double* to) {
  for (size_t x = 0; x < across.size(); ++x) {
    const Span& s = across[x];
    double r = 0, g = 0, b = 0;
    for (size_t k = 0; k < s.weights.size(); ++k) {
      const float* p = row + size_t(s.first + k) * 3;
      r += s.weights[k] * p[0];
      g += s.weights[k] * p[1];
      b += s.weights[k] * p[2];
    }
    to[3 * x] = r, to[3 * x + 1] = g, to[3 * x + 2] = b;
  }
}

// Writes the low byte first. NaN is caught before the clamp, which would let it through.
void putHalf(uint8_t* at, float value) {
  const uint16_t h = toHalf(std::isnan(value) ? 0.0f : std::clamp(value, -kLargestHalf, kLargestHalf));
  at[0] = uint8_t(h);
  at[1] = uint8_t(h >> 8);
}

}  // namespace

// A client within the limit keeps its size. A larger one has both sides multiplied by the same
// factor, the smaller of the two ratios, so its shape holds but for rounding, and a very thin one
// keeps at least 1 pixel.
Size frameSizeFor(Size client) {
  if (client.width == 0 || client.height == 0) return {};
  if (client.width <= kMaxFrameSide && client.height <= kMaxFrameSide) return client;
  const double scale = std::min(double(kMaxFrameSide) / client.width, double(kMaxFrameSide) / client.height);
  return {std::clamp<uint32_t>(uint32_t(std::lround(client.width * scale)), 1, kMaxFrameSide),
          std::clamp<uint32_t>(uint32_t(std::lround(client.height * scale)), 1, kMaxFrameSide)};
}

// Largest centred placement that keeps the picture's shape. 4000 x 3000 in 1920 x 1080: 4000 *
// 1080 is less than 3000 * 1920, so the height limits and takes 1080; the width is 1440, with x =
// 240 and y = 0. The other side is rounded to nearest by doubling before the division and is at
// least 1.
Placement fitInside(Size picture, Size frame) {
  if (picture.width == 0 || picture.height == 0 || frame.width == 0 || frame.height == 0) return {};
  Placement p;
  // Compared in 64 bits: the side that limits the scale gets the whole frame.
  if (uint64_t(picture.width) * frame.height >= uint64_t(picture.height) * frame.width) {
    p.width = frame.width;
    p.height = uint32_t(std::max<uint64_t>(
        1, (uint64_t(picture.height) * frame.width * 2 + picture.width) / (2 * uint64_t(picture.width))));
  } else {
    p.height = frame.height;
    p.width = uint32_t(std::max<uint64_t>(
        1, (uint64_t(picture.width) * frame.height * 2 + picture.height) / (2 * uint64_t(picture.height))));
  }
  p.width = std::min(p.width, frame.width);
  p.height = std::min(p.height, frame.height);
  p.x = (frame.width - p.width) / 2;
  p.y = (frame.height - p.height) / 2;
  return p;
}

// For a whole picture at a given size. The widened rows stay in double, and are rounded to float
// just once, after the columns are summed. A zero side gives an empty picture.
LinearPicture resampleByArea(const LinearPicture& source, Size size) {
  LinearPicture out;
  if (size.width == 0 || size.height == 0 || source.width == 0 || source.height == 0) return out;
  const std::vector<Span> across = spans(source.width, size.width);
  const std::vector<Span> down = spans(source.height, size.height);
  // Rows first, then columns: the same weights as the two-dimensional overlap, since the area
  // of a rectangle's overlap is the product of its sides'.
  std::vector<double> wide(size_t(size.width) * 3 * source.height);
  for (uint32_t y = 0; y < source.height; ++y) {
    widenRow(source.rgb.data() + size_t(y) * source.width * 3, across, wide.data() + size_t(y) * size.width * 3);
  }
  out.width = size.width;
  out.height = size.height;
  out.rgb.resize(size_t(size.width) * size.height * 3);
  for (uint32_t y = 0; y < size.height; ++y) {
    const Span& s = down[y];
    float* to = out.rgb.data() + size_t(y) * size.width * 3;
    for (uint32_t i = 0; i < size.width * 3; ++i) {
      double v = 0;
      for (size_t k = 0; k < s.weights.size(); ++k) v += s.weights[k] * wide[size_t(s.first + k) * size.width * 3 + i];
      to[i] = float(v);
    }
  }
  return out;
}

// Turns a placement into the view that shows the same rectangle: 1440 x 1080 at x = 240 for a 4000
// x 3000 picture gives scales of 0.36 and offsets 240 and 0.
View viewOf(Placement at, Size picture) {
  if (at.width == 0 || at.height == 0 || picture.width == 0 || picture.height == 0) return {};
  return {double(at.width) / picture.width, double(at.height) / picture.height, double(at.x), double(at.y)};
}

// Returns a picture of the size asked for, black where the view leaves the source uncovered.
LinearPicture renderView(const LinearPicture& source, Size size, const View& view) {
  LinearPicture out{size.width, size.height, std::vector<float>(size_t(size.width) * size.height * 3, 0.0f)};
  if (source.width == 0 || source.height == 0) return out;
  const std::vector<Span> across = viewSpans(source.width, size.width, view.scaleX, view.x);
  const std::vector<Span> down = viewSpans(source.height, size.height, view.scaleY, view.y);
  // Only the rows some destination row covers are widened: a picture zoomed in is read in part.
  uint32_t firstRow = source.height, endRow = 0;
  for (const Span& s : down)
    if (!s.weights.empty()) {
      firstRow = std::min(firstRow, s.first);
      endRow = std::max(endRow, s.first + uint32_t(s.weights.size()));
    }
  // The bounds start crossed and stay so when no destination row meets the picture; the result is
  // then plain black.
  if (firstRow >= endRow) return out;
  std::vector<double> wide(size_t(size.width) * 3 * (endRow - firstRow));
  for (uint32_t y = firstRow; y < endRow; ++y) {
    widenRow(source.rgb.data() + size_t(y) * source.width * 3, across,
             wide.data() + size_t(y - firstRow) * size.width * 3);
  }
  for (uint32_t y = 0; y < size.height; ++y) {
    const Span& s = down[y];
    float* to = out.rgb.data() + size_t(y) * size.width * 3;
    for (size_t k = 0; k < s.weights.size(); ++k) {
      // Row 0 of `wide` holds source row firstRow, hence the subtraction.
      const double* from = wide.data() + size_t(s.first + k - firstRow) * size.width * 3;
      for (uint32_t i = 0; i < size.width * 3; ++i) to[i] += float(s.weights[k] * from[i]);
    }
  }
  return out;
}

// Code 255 becomes 1 here, the scale on which composeSdrBitmap encodes back, not scRGB units. The
// table spares a power function per sample.
LinearPicture linearOf(const SdrPicture& picture) {
  std::array<float, 256> linear{};
  for (int c = 0; c < 256; ++c) linear[size_t(c)] = float(srgbToLinear(c / 255.0));
  LinearPicture source{picture.width, picture.height, std::vector<float>(picture.rgb.size())};
  for (size_t i = 0; i < picture.rgb.size(); ++i) source.rgb[i] = linear[picture.rgb[i]];
  return source;
}

HalfFrame composeHdrFrame(const LinearPicture& picture, Size client, const View& view) {
  HalfFrame frame;
  const Size size = frameSizeFor(client);
  if (size.width == 0) return frame;
  frame.width = size.width;
  frame.height = size.height;
  frame.bytes.assign(size_t(frame.stride()) * frame.height, 0);
  // The view is given in client pixels, but the frame may be smaller than the client. With a
  // client twice the frame's width, `across` is 0.5 and the horizontal scale and offset are both
  // halved; without this a large window would show the wrong part.
  const double across = double(size.width) / client.width, down = double(size.height) / client.height;
  const View inFrame{view.scaleX * across, view.scaleY * down, view.x * across, view.y * down};
  const LinearPicture shown = renderView(picture, size, inFrame);
  for (size_t i = 0; i < size_t(frame.width) * frame.height; ++i) {
    // Four halves of 2 bytes make 8 bytes a pixel. Indexing by i * 8 relies on rows without
    // padding, so stride() must be width * 8.
    for (int c = 0; c < 3; ++c) putHalf(&frame.bytes[i * 8 + 2 * size_t(c)], shown.rgb[i * 3 + size_t(c)]);
    putHalf(&frame.bytes[i * 8 + 6], 1.0f);
  }
  return frame;
}

Bitmap composeSdrBitmap(const LinearPicture& linearSdr, Size client, const View& view) {
  Bitmap bitmap;
  if (client.width == 0 || client.height == 0) return bitmap;
  bitmap.width = client.width;
  bitmap.height = client.height;
  bitmap.bgrx.assign(size_t(client.width) * client.height * 4, 0);
  const LinearPicture shown = renderView(linearSdr, client, view);
  for (size_t i = 0; i < size_t(client.width) * client.height; ++i)
    for (int c = 0; c < 3; ++c)
      bitmap.bgrx[i * 4 + 2 - size_t(c)] = uint8_t(std::lround(linearToSrgb(shown.rgb[i * 3 + size_t(c)]) * 255));
  return bitmap;
}

HalfFrame composeHdrFrame(const LinearPicture& picture, Size client) {
  HalfFrame frame;
  const Size size = frameSizeFor(client);
  if (size.width == 0) return frame;
  frame.width = size.width;
  frame.height = size.height;
  frame.bytes.assign(size_t(frame.stride()) * frame.height, 0);
  // Alpha is set over the whole frame first, so the bars beside the picture are opaque black; the
  // loop below writes just R, G and B.
  for (size_t i = 0; i < size_t(frame.width) * frame.height; ++i) putHalf(&frame.bytes[i * 8 + 6], 1.0f);
  // Fitted to the frame, not to the client, so no view has to be rescaled. An empty picture gives
  // an empty placement and leaves the frame black.
  const Placement at = fitInside({picture.width, picture.height}, size);
  if (at.width == 0) return frame;
  const LinearPicture fitted = resampleByArea(picture, {at.width, at.height});
  for (uint32_t y = 0; y < at.height; ++y)
    for (uint32_t x = 0; x < at.width; ++x) {
      const float* p = fitted.rgb.data() + (size_t(y) * at.width + x) * 3;
      uint8_t* to = frame.bytes.data() + size_t(at.y + y) * frame.stride() + size_t(at.x + x) * 8;
      for (int c = 0; c < 3; ++c) putHalf(to + 2 * c, p[c]);
    }
  return frame;
}

Bitmap composeSdrBitmap(const SdrPicture& picture, Size client) {
  Bitmap bitmap;
  if (client.width == 0 || client.height == 0) return bitmap;
  bitmap.width = client.width;
  bitmap.height = client.height;
  bitmap.bgrx.assign(size_t(client.width) * client.height * 4, 0);
  const Placement at = fitInside({picture.width, picture.height}, client);
  if (at.width == 0) return bitmap;
  std::array<float, 256> linear{};
  for (int c = 0; c < 256; ++c) linear[c] = float(srgbToLinear(c / 255.0));
  LinearPicture source{picture.width, picture.height, std::vector<float>(picture.rgb.size())};
  for (size_t i = 0; i < picture.rgb.size(); ++i) source.rgb[i] = linear[picture.rgb[i]];
  // The codes are turned into light before they are averaged; averaging the codes themselves would
  // darken fine bright detail.
  const LinearPicture fitted = resampleByArea(source, {at.width, at.height});
  for (uint32_t y = 0; y < at.height; ++y)
    for (uint32_t x = 0; x < at.width; ++x) {
      const float* p = fitted.rgb.data() + (size_t(y) * at.width + x) * 3;
      uint8_t* to = bitmap.bgrx.data() + (size_t(at.y + y) * client.width + at.x + x) * 4;
      for (int c = 0; c < 3; ++c) to[2 - c] = uint8_t(std::lround(linearToSrgb(p[c]) * 255));
    }
  return bitmap;
}

}  // namespace z8::view
