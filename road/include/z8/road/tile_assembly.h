// The decoded tiles seen as one picture: rows in grid order, the last column and row cropped
// to the image size. Reads the samples in place in the decoder's reply.
#pragma once

#include <functional>
#include <vector>

#include "z8/road/decode_exchange.h"
#include "z8/picture/image.h"
#include "z8/road/tile_stream.h"

namespace z8::road {

class TiledPlanes : public picture::PlaneSource {
 public:
  // `tiles` answer `stream.tiles` one to one (parseDecodeReply checked them).
  TiledPlanes(const TileStream& stream, const std::vector<DecodedTile>& tiles);

  void lumaRow(uint32_t y, uint16_t* out) const override;
  void chromaRows(uint32_t cy, uint16_t* cb, uint16_t* cr) const override;

  // For a conversion that reads the planes once: `free` hears the number of whole tile rows,
  // from the top, that the conversion has passed, each time it grows.
  void freeWhenPassed(std::function<void(uint32_t tileRows)> free) { free_ = std::move(free); }
  void passed(uint32_t lumaRows, uint32_t chromaRows) const override;

 private:
  uint32_t chromaStep() const;

  const std::vector<DecodedTile>& tiles_;
  uint32_t cols_, rows_, tileWidth_, tileHeight_, tileChromaWidth_;
  std::function<void(uint32_t)> free_;
};

}  // namespace z8::road
