/*
 * Unpacks the four fixed bytes of an AV1 configuration into fields, refuses combinations AV1 does
 * not have, and derives the HEVC-style chroma number from the monochrome and subsampling bits.
 */
#include "z8/hif/av1.h"

#include "z8/bytes.h"

namespace z8::hif {

uint8_t Av1Config::chromaFormatIdc() const {
  // Tested first because monochrome streams also set both subsampling bits and would otherwise
  // come out as 4:2:0.
  if (monochrome) return 0;
  if (subsamplingX && subsamplingY) return 1;
  return subsamplingX ? 2 : 3;
}

std::optional<Av1Config> parseAv1Config(ByteSpan content) {
  ByteCursor c(content.data, 0, content.length);
  const uint8_t markerAndVersion = c.u8();
  const uint8_t profileAndLevel = c.u8();
  const uint8_t formatBits = c.u8();
  c.u8();  // reserved bits and the initial presentation delay, not used for a still
  // The cursor is checked once after all four reads, so a short content ends here before a field
  // is used.
  if (!c.ok() || markerAndVersion != 0x81) return std::nullopt;
  Av1Config config;
  config.seqProfile = profileAndLevel >> 5;
  config.seqLevelIdx0 = profileAndLevel & 0x1F;
  config.seqTier0 = formatBits >> 7;
  const bool highBitdepth = (formatBits >> 6 & 1) != 0;
  const bool twelveBit = (formatBits >> 5 & 1) != 0;
  if (twelveBit && !highBitdepth) return std::nullopt;
  // For example, format bits 0x4C give 10 bits, both subsampling bits set and sample position 0.
  config.bitDepth = twelveBit ? 12 : highBitdepth ? 10 : 8;
  config.monochrome = formatBits >> 4 & 1;
  config.subsamplingX = formatBits >> 3 & 1;
  config.subsamplingY = formatBits >> 2 & 1;
  config.chromaSamplePosition = formatBits & 3;
  // AV1 subsamples rows only where it subsamples columns.
  if (config.subsamplingY && !config.subsamplingX) return std::nullopt;
  config.configObus = ByteSpan{content.data + c.position(), c.remaining()};
  return config;
}

}  // namespace z8::hif
