// The JPEGs the viewer opens: a plain JPEG, or an Ultra HDR JPEG as z8_host --gainmap writes it
// (the SDR primary with the gain-map XMP and a multi-picture index, then the gain map as a
// second JPEG with its own XMP). Every length is checked against the bytes before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "z8/colour/gain_map.h"
#include "z8/base/outcome.h"
#include "z8/view/picture.h"

namespace z8::view {

// A picture larger than this is refused before it is decoded: its linear floats alone take
// 12 bytes a pixel.
constexpr uint64_t kMaxJpegPixels = 64'000'000;

struct GainMap {
  uint32_t width = 0, height = 0;
  int components = 1;  // 1, or 3 for a map per colour
  std::vector<uint8_t> codes;
  colour::GainMapValues values;
};

struct JpegImage {
  SdrPicture primary;      // as decoded: sRGB-encoded codes in `displayP3` or BT.709 primaries
  bool displayP3 = false;  // the primary carries the toolkit's Display P3 profile
  std::optional<GainMap> gainMap;
};

bool looksLikeJpeg(std::span<const uint8_t> bytes);

// Fails (status refused) with a sentence naming what the viewer cannot read.
Outcome<JpegImage> readJpeg(std::span<const uint8_t> bytes);

// The picture in linear scRGB: the primary with its gain map applied at full weight, SDR white
// at kSdrWhiteScrgb.
LinearPicture hdrOf(const JpegImage& image);
// The primary as GDI shows it: Display P3 taken to BT.709 and clipped.
SdrPicture sdrOf(const JpegImage& image);

}  // namespace z8::view
