// Writing the Z8SDRPK2 stream: the header, then one record (length, bitstream) per tile.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "z8/base/byte_io.h"
#include "z8/hif/hevc.h"
#include "z8/wire/sdr_packets.h"

namespace z8::sdr_pack {

// True when a record for a bitstream of `bitstreamLength` bytes may follow `recordsSoFar` bytes.
inline bool fitsRecordsBudget(uint64_t recordsSoFar, uint64_t bitstreamLength) {
  return recordsSoFar < wire::kSdrRecordsBudget && bitstreamLength < wire::kSdrRecordsBudget - recordsSoFar;
}

// A tile's record as the checks found it: the payload where it lies in the input buffer, walked
// again with the configuration when the record is written.
struct TileRecord {
  hif::HevcConfig config;
  std::vector<std::span<const uint8_t>> payload;
  uint64_t bitstreamSize = 0;
};

// Writes the header, then per tile the bitstream's length and the bitstream, in vectored writes
// from the input buffer; a short write throws Reject SDR_OUTPUT_WRITE. `accepted` counts the
// bytes the sink took. Does not flush.
void writeStream(ByteSink& sink, const std::vector<uint8_t>& header, const std::vector<TileRecord>& tiles,
                 uint64_t& accepted);

}  // namespace z8::sdr_pack
