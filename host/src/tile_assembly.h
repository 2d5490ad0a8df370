// Places decoded tiles in grid order and crops the last column and row to the image size.
#pragma once

#include <vector>

#include "decode_exchange.h"
#include "image.h"
#include "tile_stream.h"

namespace z8::host {

// `tiles` answer `stream.tiles` one to one (parseDecodeReply checked them).
YcbcrImage assembleTiles(const TileStream& stream, const std::vector<DecodedTile>& tiles);

}  // namespace z8::host
