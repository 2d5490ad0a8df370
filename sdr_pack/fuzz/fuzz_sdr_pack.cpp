// Runs the whole packetizer on arbitrary bytes. Beyond the sanitizers, it checks that every
// answer is one of the two well-formed outputs: a reject line, or a stream whose records fill it
// exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "z8/bytes.h"
#include "z8/base/byte_io.h"
#include "z8/sdr_pack/driver.h"
#include "z8/sdr_pack/sdr_stream.h"

namespace {

bool wellFormedRejectLine(const std::vector<uint8_t>& out) {
  static constexpr char kPrefix[] = "Z8SDRREJ:SDR_";
  if (out.size() < sizeof kPrefix || std::memcmp(out.data(), kPrefix, sizeof kPrefix - 1) != 0) return false;
  for (size_t i = sizeof kPrefix - 1; i + 1 < out.size(); ++i)
    if (!((out[i] >= 'A' && out[i] <= 'Z') || out[i] == '_')) return false;
  return out.back() == '\n';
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
  int status = z8::sdr::runPacketizer(source, sink);
  if (status != z8::sdr::kStatusDone || !(wellFormedRejectLine(sink.bytes) || wellFormedStream(sink.bytes)))
    std::abort();
  return 0;
}
