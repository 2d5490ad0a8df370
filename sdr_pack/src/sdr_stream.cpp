/*
 * Writes the header, then each tile as a 4-byte big-endian length followed by its bitstream, and
 * stops at the first piece that is not fully taken.
 */
#include "z8/sdr_pack/sdr_stream.h"

#include "z8/base/gather_writer.h"
#include "z8/bytes.h"
#include "z8/sdr_pack/reject.h"

namespace z8::sdr_pack {

void writeStream(ByteSink& sink, const std::vector<uint8_t>& header, const std::vector<TileRecord>& tiles,
                 uint64_t& accepted) {
  GatherWriter writer(sink);
  bool ok = writer.inPlace(header.data(), header.size());
  for (size_t i = 0; ok && i < tiles.size(); ++i) {
    const TileRecord& tile = tiles[i];
    std::vector<uint8_t> length;
    appendBe32(length, static_cast<uint32_t>(tile.bitstreamSize));
    ok = writer.copy(length.data(), length.size()) &&
         hif::walkTileBitstream(tile.config, tile.payload, hif::kTileBitstreamCap, [&](const uint8_t* data, size_t n) {
           return writer.inPlace(data, n);
         }) == tile.bitstreamSize;
  }
  // The flush stands first so that it runs even after a failure, and the count is added before the
  // throw so that the caller still learns it.
  ok = writer.flush() && ok;
  accepted += writer.written();
  if (!ok) throw Reject{reason::kOutputWrite};
}

}  // namespace z8::sdr_pack
