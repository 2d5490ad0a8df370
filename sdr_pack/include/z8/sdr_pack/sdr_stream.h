// The Z8SDRPK2 stream: a 56-byte header, then one record (length, bitstream) per tile.
#pragma once

#include <cstdint>
#include <vector>

#include "z8/sdr_pack/byte_io.h"

namespace z8::sdr {

inline constexpr char kStreamMagic[8] = {'Z', '8', 'S', 'D', 'R', 'P', 'K', '2'};
inline constexpr size_t kStreamHeaderSize = 56;
// A record's bitstream plus all earlier records must stay below this, so that the records
// together stay under 64 MiB.
inline constexpr uint64_t kTileRecordsBudget = 67107840;

// The header's twelve words, in stream order.
struct SdrStreamHeader {
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t transferCharacteristics = 0;
  uint32_t fullRange = 0;
  uint32_t rotation = 0;
  uint32_t chromaFormatIdc = 0;
  uint32_t bitDepth = 0;
  uint32_t matrixCoefficients = 0;
};

std::vector<uint8_t> encodeStreamHeader(const SdrStreamHeader& header);

// True when a record for a bitstream of `bitstreamLength` bytes may follow `recordsSoFar` bytes.
inline bool fitsRecordsBudget(uint64_t recordsSoFar, uint64_t bitstreamLength) {
  return recordsSoFar < kTileRecordsBudget && bitstreamLength < kTileRecordsBudget - recordsSoFar;
}

// Appends the bitstream's length, then the bitstream.
void appendTileRecord(std::vector<uint8_t>& records, const std::vector<uint8_t>& bitstream);

// Writes the header in one write, then all records in one write; a short write throws
// Reject SDR_OUTPUT_WRITE. `accepted` counts the bytes the sink took. Does not flush.
void writeStream(ByteSink& sink, const std::vector<uint8_t>& header, const std::vector<uint8_t>& records,
                 uint64_t& accepted);

}  // namespace z8::sdr
