#include "z8/preflight/packet_stream.h"

#include "z8/base/gather_writer.h"
#include "z8/base/standard_streams.h"

namespace z8::preflight {

std::vector<uint8_t> packetStreamHeader(const Plan& plan) {
  wire::HifPacketHeader header;
  static_cast<wire::ImageLayout&>(header) = layoutOf(plan);
  header.rotation = plan.rotation;
  return wire::encodeHifHeader(header);
}

bool writePacketStream(std::FILE* out, const Plan& plan, const std::vector<TilePacket>& packets) {
  if (!setBinaryMode(out)) return false;
  StdioSink sink(out);
  GatherWriter writer(sink);
  const std::vector<uint8_t> header = packetStreamHeader(plan);
  if (!writer.inPlace(header.data(), header.size())) return false;
  for (const auto& packet : packets) {
    const auto record = wire::encodeHifRecordHeader({packet.itemId, uint32_t(packet.size)});
    if (!writer.copy(record.data(), record.size())) return false;
    // Start codes and units straight from the input buffer (the checks already walked it), the
    // parameter sets from the packet, which outlives every batch.
    auto size = hif::walkTileBitstream(packet.config, packet.payload, hif::kTileBitstreamCap,
                                       [&](const uint8_t* data, size_t n) { return writer.inPlace(data, n); });
    if (size != packet.size) return false;
  }
  return writer.flush() && std::fflush(out) == 0;
}

}  // namespace z8::preflight
