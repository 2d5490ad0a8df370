#include "z8/sdr_pack/sdr_stream.h"

#include "z8/bytes.h"
#include "z8/sdr_pack/reject.h"

namespace z8::sdr {

void appendTileRecord(std::vector<uint8_t>& records, const std::vector<uint8_t>& bitstream) {
  appendBe32(records, static_cast<uint32_t>(bitstream.size()));
  records.insert(records.end(), bitstream.begin(), bitstream.end());
}

void writeStream(ByteSink& sink, const std::vector<uint8_t>& header, const std::vector<uint8_t>& records,
                 uint64_t& accepted) {
  for (const auto* part : {&header, &records}) {
    size_t written = sink.write(part->data(), part->size());
    accepted += written;
    if (written < part->size()) throw Reject{reason::kOutputWrite};
  }
}

}  // namespace z8::sdr
