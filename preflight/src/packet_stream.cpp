#include "z8/preflight/packet_stream.h"

#include "z8/bytes.h"
#include "z8/preflight/command_line.h"

namespace z8::preflight {
namespace {

bool writeBytes(std::FILE* out, const uint8_t* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, out) == size;
}

bool writeWord(std::FILE* out, uint32_t value) {
  std::vector<uint8_t> word;
  appendBe32(word, value);
  return writeBytes(out, word.data(), word.size());
}

}  // namespace

std::vector<uint8_t> packetStreamHeader(const Plan& plan) {
  std::vector<uint8_t> header(kPacketMagic, kPacketMagic + sizeof kPacketMagic);
  for (uint32_t word : {plan.primary, plan.width, plan.height, plan.cols, plan.rows, plan.tileWidth, plan.tileHeight,
                        plan.tiles, plan.chromaIdc, plan.hevcProfile, plan.transfer, uint32_t(plan.fullRange),
                        plan.rotation})
    appendBe32(header, word);
  return header;
}

bool writePacketStream(std::FILE* out, const Plan& plan, const std::vector<TilePacket>& packets) {
  if (!setBinaryMode(out)) return false;
  std::vector<uint8_t> header = packetStreamHeader(plan);
  if (!writeBytes(out, header.data(), header.size())) return false;
  for (const auto& packet : packets) {
    if (!writeWord(out, packet.itemId) || !writeWord(out, uint32_t(packet.bitstream.size())) ||
        !writeBytes(out, packet.bitstream.data(), packet.bitstream.size()))
      return false;
  }
  return std::fflush(out) == 0;
}

}  // namespace z8::preflight
