// The exchange with z8_hevc_decode: one multi-record request stream out, one Z8YUV001
// record per request back, then the echoed end marker.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/road/tile_stream.h"

namespace z8::road {

// Why z8_hevc_decode cannot take this stream, or empty when it can.
std::string decodeObstacle(const TileStream& stream);

// Z8HEVC02 records, each with the stream's tile size, closed by Z8END002.
std::vector<uint8_t> buildDecodeRequest(const TileStream& stream);

// The exact number of bytes a complete reply to `stream` holds.
uint64_t expectedReplySize(const TileStream& stream);

struct DecodedTile {
  uint32_t range = 0;  // 0 unspecified, 1 limited, 2 full
  uint32_t matrix = 0, primaries = 0, transfer = 0;
  uint32_t chromaLocation = 0;  // 0 unspecified, 1 left ... 6 bottom
  const uint8_t* y = nullptr;   // little-endian 16-bit samples, tightly packed
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
};

struct DecodeReply {
  std::vector<DecodedTile> tiles;
};

// Checks every record against the request it answers: size, chroma format, profile,
// picture type and sample count, and that the end marker closes the reply. Messages number
// the records from `firstRecord` + 1, for a reply to one share of an image's tiles. A failure
// (protocolError) says what is wrong.
Outcome<DecodeReply> parseDecodeReply(std::span<const uint8_t> bytes, const TileStream& stream, size_t firstRecord = 0);

}  // namespace z8::road
