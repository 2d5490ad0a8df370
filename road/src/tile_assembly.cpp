/*
 * Serves a picture held as a grid of decoded tiles one row at a time, without first joining the
 * tiles. lumaRow and chromaRows gather a picture row from the tiles that cross it, reading through
 * the tiles' plane pointers, so those bytes must stay in place until their rows are read. passed
 * turns a reader's progress into a count of finished tile rows for the callback in free_.
 */
#include "z8/road/tile_assembly.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace z8::road {
namespace {

void copyLittleEndian(const uint8_t* src, uint32_t count, uint16_t* dst) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(dst, src, size_t(count) * 2);
  else
    for (uint32_t i = 0; i < count; ++i) dst[i] = uint16_t(src[2 * i] | (src[2 * i + 1] << 8));
}

}  // namespace

TiledPlanes::TiledPlanes(const TileStream& s, const std::vector<DecodedTile>& tiles)
    : tiles_(tiles),
      cols_(s.cols),
      rows_(s.rows),
      tileWidth_(s.tileWidth),
      tileHeight_(s.tileHeight),
      tileChromaWidth_((s.tileWidth + 1) / 2) {
  setSize(s.width, s.height, s.chromaFormat);
}

void TiledPlanes::lumaRow(uint32_t y, uint16_t* out) const {
  const uint32_t row = y / tileHeight_, inTile = y % tileHeight_;
  for (uint32_t c = 0; c < cols_; ++c) {
    uint32_t x0 = c * tileWidth_;
    // The last column is cropped: a width of 7 with tiles 4 wide copies 4 samples, then 3.
    uint32_t n = std::min(tileWidth_, width - x0);
    copyLittleEndian(tiles_[row * cols_ + c].y + size_t(inTile) * tileWidth_ * 2, n, out + x0);
  }
}

// Chroma rows per tile row.
uint32_t TiledPlanes::chromaStep() const {
  // A single tile row takes the whole chroma height, since halving an odd tile height of 3 would
  // give 1 row instead of 2.
  return rows_ == 1 ? chromaHeight : (chromaFormat == 1 ? tileHeight_ / 2 : tileHeight_);
}

void TiledPlanes::passed(uint32_t lumaRows, uint32_t chromaRows) const {
  if (!free_) return;
  const uint32_t step = chromaStep();
  uint32_t rows = std::min(lumaRows / tileHeight_, step ? chromaRows / step : rows_);
  // A cropped last tile row does not reach its full height, so 5 luma rows of tiles 4 high would
  // otherwise count as 1 finished row.
  if (lumaRows >= height && chromaRows >= chromaHeight) rows = rows_;
  free_(std::min(rows, rows_));
}

// Tiles are even-sized wherever a neighbour follows (both streams guarantee it), so a tile's
// chroma starts at a whole chroma sample: half its luma offset.
void TiledPlanes::chromaRows(uint32_t cy, uint16_t* cb, uint16_t* cr) const {
  const uint32_t step = chromaStep();
  const uint32_t row = cy / step, inTile = cy % step;
  for (uint32_t c = 0; c < cols_; ++c) {
    uint32_t x0 = c * (tileWidth_ / 2);
    uint32_t n = std::min(tileChromaWidth_, chromaWidth - x0);
    const DecodedTile& t = tiles_[row * cols_ + c];
    size_t offset = size_t(inTile) * tileChromaWidth_ * 2;
    copyLittleEndian(t.cb + offset, n, cb + x0);
    copyLittleEndian(t.cr + offset, n, cr + x0);
  }
}

}  // namespace z8::road
