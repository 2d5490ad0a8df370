// Runs the whole packetizer on arbitrary bytes. Beyond the sanitizers, it checks that every
// answer is one of the two well-formed outputs: a reject line, or a stream whose records fill it
// exactly.
#include <cstdint>
#include <cstdlib>

#include "z8/bytes.h"
#include "z8/base/byte_io.h"
#include "z8/sdr_pack/driver.h"
#include "z8/sdr_pack/sdr_stream.h"
#include "z8/wire/sdr_packets.h"

namespace {

bool wellFormedRejectLine(const std::vector<uint8_t>& out) {
  // Every reason of z8_sdr_pack is SDR_ something.
  return z8::wire::readSdrReject(out).token.substr(0, 4) == "SDR_";
}

bool wellFormedStream(const std::vector<uint8_t>& out) {
  using namespace z8::wire;
  if (!startsWith(out, kSdrMagic) || out.size() < kSdrHeaderBytes) return false;
  uint64_t tiles = uint64_t(z8::loadBe32(out.data() + 24)) * z8::loadBe32(out.data() + 28);
  if (tiles == 0 || tiles > 256) return false;
  z8::ByteCursor c(out.data(), kSdrHeaderBytes, out.size());
  for (uint64_t t = 0; t < tiles; ++t) {
    uint32_t length = c.u32();
    if (length == 0 || !c.skip(length)) return false;
  }
  return c.ok() && c.remaining() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Short pieces exercise the chunked read as well.
  z8::MemorySource source(data, size, size % 2 == 0 ? SIZE_MAX : 4093);
  z8::MemorySink sink;
  int status = z8::sdr_pack::runPacketizer(source, sink);
  if (status != z8::sdr_pack::kStatusDone || !(wellFormedRejectLine(sink.bytes) || wellFormedStream(sink.bytes)))
    std::abort();
  return 0;
}
