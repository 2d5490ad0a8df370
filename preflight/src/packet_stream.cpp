#include "z8/preflight/packet_stream.h"

#include "z8/base/standard_streams.h"

namespace z8::preflight {
namespace {

bool writeBytes(std::FILE* out, const uint8_t* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, out) == size;
}

bool writeBytes(std::FILE* out, const std::vector<uint8_t>& bytes) { return writeBytes(out, bytes.data(), bytes.size()); }

}  // namespace

std::vector<uint8_t> packetStreamHeader(const Plan& plan) {
  return wire::encodeHifHeader({plan.primary, plan.width, plan.height, plan.cols, plan.rows, plan.tileWidth,
                                plan.tileHeight, plan.tiles, plan.chromaIdc, plan.hevcProfile, plan.transfer,
                                uint32_t(plan.fullRange), plan.rotation});
}

bool writePacketStream(std::FILE* out, const Plan& plan, const std::vector<TilePacket>& packets) {
  if (!setBinaryMode(out) || !writeBytes(out, packetStreamHeader(plan))) return false;
  for (const auto& packet : packets) {
    if (!writeBytes(out, wire::encodeHifRecordHeader({packet.itemId, uint32_t(packet.bitstream.size())})) ||
        !writeBytes(out, packet.bitstream))
      return false;
  }
  return std::fflush(out) == 0;
}

}  // namespace z8::preflight
