// The two tile packet streams (Z8HIFPK2 from preflight, Z8SDRPK2 from z8_sdr_pack), read
// into one description of the image and its tile bitstreams.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/wire/image_layout.h"

namespace z8::road {

enum class StreamKind { hdr, sdr };

struct TileBitstream {
  uint32_t itemId = 0;             // HDR stream only
  std::span<const uint8_t> bytes;  // points into the stream buffer
};

struct TileStream {
  StreamKind kind = StreamKind::hdr;
  uint32_t primary = 0;            // HDR stream only
  uint32_t width = 0, height = 0;  // output size before rotation
  uint32_t cols = 0, rows = 0;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t chromaFormat = 0;  // 1 (4:2:0) or 2 (4:2:2)
  uint32_t profile = 0;       // HDR stream only: 2 or 4
  uint32_t transfer = 0;      // H.273: 16/18 (HDR), 1/13 (SDR)
  uint32_t fullRange = 0;
  uint32_t rotation = 0;             // quarter turns anticlockwise
  uint32_t matrix = 0;               // H.273: 9 (HDR), 1 or 5 (SDR)
  uint32_t bitDepth = 0;             // 10 (HDR), 8 or 10 (SDR)
  std::vector<TileBitstream> tiles;  // grid order, row by row
  wire::ImageLayout hdrLayout;       // HDR stream only: the layout as its header gives it
};

// Both parsers check every header word against the values its writer can produce and the
// records against the header; the stream must end after the last record. A failure
// (protocolError) names the writer and what is wrong.
Outcome<TileStream> parseHifStream(std::span<const uint8_t> bytes);
Outcome<TileStream> parseSdrStream(std::span<const uint8_t> bytes);

}  // namespace z8::road
