// AV1 decoder configuration (`av1C`) of an `av01` item.
#pragma once

#include <cstdint>
#include <optional>

#include "z8/hif/document.h"

namespace z8::hif {

struct Av1Config {
  uint8_t seqProfile = 0;
  uint8_t seqLevelIdx0 = 0;
  uint8_t seqTier0 = 0;
  uint8_t bitDepth = 8;  // 8, 10 or 12, from high_bitdepth and twelve_bit
  uint8_t monochrome = 0;
  uint8_t subsamplingX = 0;
  uint8_t subsamplingY = 0;
  uint8_t chromaSamplePosition = 0;
  ByteSpan configObus;  // the OBUs after the four fixed bytes (a sequence header, if any), in place

  // 0 (4:0:0), 1 (4:2:0), 2 (4:2:2) or 3 (4:4:4), as HEVC numbers its chroma formats.
  uint8_t chromaFormatIdc() const;
};

// The marker bit and version 1, then the fields; at least 4 bytes. Nothing otherwise, when
// twelve_bit is set without high_bitdepth, or rows are subsampled and columns not.
std::optional<Av1Config> parseAv1Config(ByteSpan content);

}  // namespace z8::hif
