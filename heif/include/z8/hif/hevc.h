// HEVC decoder configuration (`hvcC`) and the start-code tile bitstream built from it.
#pragma once

#include <cstdint>
#include <vector>

namespace z8::hif {

struct HevcConfig {
  uint8_t profileIdc = 0;
  uint8_t levelIdc = 0;
  uint8_t chromaFormatIdc = 0;
  uint8_t bitDepthLuma = 0;
  uint8_t bitDepthChroma = 0;
  uint8_t nalLengthSize = 0;
  std::vector<uint8_t> parameterSets;  // every unit behind 00 00 00 01, in file order
};

inline constexpr uint32_t kMaxUnitsPerArray = 4096;
inline constexpr uint64_t kMaxParameterSetBytes = 4194304;
inline constexpr uint64_t kTileBitstreamCap = 33554432;

bool parseHevcConfig(const uint8_t* data, uint64_t length, HevcConfig& config);

// Parameter sets, then each length-prefixed unit of the payload, each behind a start code.
bool buildTileBitstream(const HevcConfig& config, const uint8_t* payload, uint64_t payloadLength,
                        std::vector<uint8_t>& out, uint64_t cap);

}  // namespace z8::hif
