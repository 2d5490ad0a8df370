// Arbitrary bytes through the container parse (both modes) and the HDR plan checks, with and
// without packet collection.
#include <cstddef>
#include <cstdint>

#include "z8/hif/document.h"
#include "z8/preflight/plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  z8::hif::Document doc;
  z8::hif::parseDocument(data, size, z8::hif::ParseMode::lenient, doc);
  z8::hif::parseDocument(data, size, z8::hif::ParseMode::strict, doc);

  z8::preflight::Plan plan;
  z8::preflight::checkHdrPlan({data, size}, plan, {}, nullptr);
  z8::preflight::Plan packetPlan;
  std::vector<z8::preflight::TilePacket> packets;
  z8::preflight::checkHdrPlan({data, size}, packetPlan, {}, &packets);
  return 0;
}
