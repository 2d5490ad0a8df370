// Builds the byte streams the programs write, for tests of the host's readers.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "z8/bytes.h"

namespace z8::host::testing {

using Bytes = std::vector<uint8_t>;

// Grows the vector first and then copies: g++ 12 at -O2 misreads a ranged insert into a
// freshly allocated vector as an overflow (-Wstringop-overflow).
inline void text(Bytes& b, std::string_view s) {
  // The old size must be taken before the resize, because it marks where the new bytes start.
  const size_t at = b.size();
  b.resize(at + s.size());
  std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(at));
}

// By default two 32-wide columns and two 24-high rows cover 64x48, more than the 53x37 picture, so
// the last column and row are only partly used.
struct HifHeader {
  uint32_t primary = 1, width = 53, height = 37, cols = 2, rows = 2, tileWidth = 32, tileHeight = 24, tiles = 4,
           chroma = 1, profile = 2, transfer = 16, fullRange = 0, rotation = 0;
};

// The magic and 13 big-endian fields make a 60-byte header. The count written is h.tiles, not
// tiles.size(), so the two can be made to disagree.
inline Bytes hifStream(const HifHeader& h, const std::vector<Bytes>& tiles, uint32_t firstId = 10) {
  Bytes b;
  text(b, "Z8HIFPK2");
  for (uint32_t v : {h.primary, h.width, h.height, h.cols, h.rows, h.tileWidth, h.tileHeight, h.tiles, h.chroma,
                     h.profile, h.transfer, h.fullRange, h.rotation})
    appendBe32(b, v);
  // Ids run on from firstId: four tiles get 10 to 13 by default.
  uint32_t id = firstId;
  for (const auto& t : tiles) {
    appendBe32(b, id++);
    appendBe32(b, uint32_t(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

struct SdrHeader {
  uint32_t width = 46, height = 30, tileWidth = 46, tileHeight = 30, cols = 1, rows = 1, transfer = 1, fullRange = 0,
           rotation = 0, chroma = 1, bitDepth = 10, matrix = 1;
};

// Unlike hifStream, this writes neither a tile count nor ids: after the 56-byte header each tile
// is just its length and bytes.
inline Bytes sdrStream(const SdrHeader& h, const std::vector<Bytes>& tiles) {
  Bytes b;
  text(b, "Z8SDRPK2");
  for (uint32_t v : {h.width, h.height, h.tileWidth, h.tileHeight, h.cols, h.rows, h.transfer, h.fullRange, h.rotation,
                     h.chroma, h.bitDepth, h.matrix})
    appendBe32(b, v);
  for (const auto& t : tiles) {
    appendBe32(b, uint32_t(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

// Overwrites the first four bytes with a start code, so size must be at least 4.
inline Bytes fakeBitstream(uint8_t fill, size_t size = 12) {
  Bytes b(size, fill);
  b[0] = 0, b[1] = 0, b[2] = 0, b[3] = 1;
  return b;
}

}  // namespace z8::host::testing
