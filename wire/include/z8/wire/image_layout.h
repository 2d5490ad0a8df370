// The layout of an HDR image as preflight describes it twice, in its plan line and in the header
// of its packet stream: one struct for both lines' writers and readers, so a field is added in one
// place, and the host compares the two answers as a whole.
#pragma once

#include <cstdint>

namespace z8::wire {

struct ImageLayout {
  uint32_t primary = 0;
  uint32_t width = 0, height = 0;
  uint32_t cols = 0, rows = 0;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t tiles = 0;
  uint32_t chromaIdc = 0, hevcProfile = 0;
  uint32_t transfer = 0, fullRange = 0;

  friend bool operator==(const ImageLayout&, const ImageLayout&) = default;
};

}  // namespace z8::wire
