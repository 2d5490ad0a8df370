// HEVC decoder configuration (`hvcC`) and the start-code tile bitstream built from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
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

// The bitstream buildTileBitstream would build from a payload given in pieces, walked in place:
// `piece` gets the parameter sets, then per NAL unit the start code and the unit's bytes (more
// than one piece where a unit runs from one payload piece into the next), and may stop the walk
// by returning false. Nothing where buildTileBitstream would fail, or the walk was stopped;
// otherwise the bitstream's size.
using BitstreamPiece = std::function<bool(const uint8_t* data, size_t length)>;
std::optional<uint64_t> walkTileBitstream(const HevcConfig& config, std::span<const std::span<const uint8_t>> payload,
                                          uint64_t cap, const BitstreamPiece& piece = {});

// walkTileBitstream's size under kTileBitstreamCap, remembered: tiles whose payload is the same
// bytes under the same length field and parameter-set size get the same answer, so a payload that
// many tiles share is walked once.
class TileBitstreamSizes {
 public:
  std::optional<uint64_t> sizeOf(const HevcConfig& config, std::span<const std::span<const uint8_t>> payload);

 private:
  struct Key {
    std::vector<std::pair<const uint8_t*, size_t>> pieces;
    uint8_t nalLengthSize;
    size_t parameterSetBytes;
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, std::optional<uint64_t>> known_;
};

// Parameter sets, then each length-prefixed unit of the payload, each behind a start code.
bool buildTileBitstream(const HevcConfig& config, const uint8_t* payload, uint64_t payloadLength,
                        std::vector<uint8_t>& out, uint64_t cap);

}  // namespace z8::hif
