#include "z8/hif/hevc.h"

#include "z8/bytes.h"

namespace z8::hif {
namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

void appendUnit(std::vector<uint8_t>& out, const uint8_t* unit, uint64_t length) {
  out.insert(out.end(), kStartCode, kStartCode + 4);
  out.insert(out.end(), unit, unit + length);
}

}  // namespace

bool parseHevcConfig(const uint8_t* data, uint64_t length, HevcConfig& config) {
  config = HevcConfig{};
  if (data == nullptr || length < 23 || data[0] != 1) return false;
  config.profileIdc = data[1] & 0x1F;
  config.levelIdc = data[12];
  config.chromaFormatIdc = data[16] & 0x03;
  config.bitDepthLuma = uint8_t((data[17] & 0x07) + 8);
  config.bitDepthChroma = uint8_t((data[18] & 0x07) + 8);
  config.nalLengthSize = uint8_t((data[21] & 0x03) + 1);
  uint8_t arrayCount = data[22];

  ByteCursor c(data, 23, length);
  for (unsigned a = 0; a < arrayCount; ++a) {
    c.u8();  // completeness flag and NAL unit type, not checked
    uint16_t unitCount = c.u16();
    if (!c.ok() || unitCount > kMaxUnitsPerArray) return false;
    for (uint16_t u = 0; u < unitCount; ++u) {
      uint16_t unitLength = c.u16();
      if (!c.ok() || unitLength == 0) return false;
      const uint8_t* unit = c.take(unitLength);
      if (unit == nullptr) return false;
      appendUnit(config.parameterSets, unit, unitLength);
      if (config.parameterSets.size() > kMaxParameterSetBytes) return false;
    }
  }
  return !config.parameterSets.empty();
}

bool buildTileBitstream(const HevcConfig& config, const uint8_t* payload, uint64_t payloadLength,
                        std::vector<uint8_t>& out, uint64_t cap) {
  out.clear();
  if (payload == nullptr || payloadLength == 0 || config.nalLengthSize < 1 || config.nalLengthSize > 4 ||
      config.parameterSets.size() > cap)
    return false;
  out = config.parameterSets;
  ByteCursor c(payload, 0, payloadLength);
  while (c.remaining() > 0) {
    uint64_t unitLength = c.be(config.nalLengthSize);
    if (!c.ok() || unitLength == 0 || !c.has(unitLength)) return false;
    // A cap below one start code leaves no room at all; checked first so cap - 4 cannot wrap.
    if (cap < 4 || out.size() > cap - 4 || unitLength > cap - out.size() - 4) return false;
    appendUnit(out, c.take(unitLength), unitLength);
  }
  return true;
}

}  // namespace z8::hif
