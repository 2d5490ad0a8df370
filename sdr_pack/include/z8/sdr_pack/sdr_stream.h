// Writing the Z8SDRPK2 stream: the header, then one record (length, bitstream) per tile.
#pragma once

#include <cstdint>
#include <vector>

#include "z8/base/byte_io.h"
#include "z8/wire/sdr_packets.h"

namespace z8::sdr {

// True when a record for a bitstream of `bitstreamLength` bytes may follow `recordsSoFar` bytes.
inline bool fitsRecordsBudget(uint64_t recordsSoFar, uint64_t bitstreamLength) {
  return recordsSoFar < wire::kSdrRecordsBudget && bitstreamLength < wire::kSdrRecordsBudget - recordsSoFar;
}

// Appends the bitstream's length, then the bitstream.
void appendTileRecord(std::vector<uint8_t>& records, const std::vector<uint8_t>& bitstream);

// Writes the header in one write, then all records in one write; a short write throws
// Reject SDR_OUTPUT_WRITE. `accepted` counts the bytes the sink took. Does not flush.
void writeStream(ByteSink& sink, const std::vector<uint8_t>& header, const std::vector<uint8_t>& records,
                 uint64_t& accepted);

}  // namespace z8::sdr
