// Readers of the item properties and the grid descriptor. Each takes the content (the bytes after
// the box header) and answers with its fields, or nothing when the content is malformed; what a
// program accepts beyond that is its own rule.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "z8/hif/document.h"

namespace z8::hif {

// The content of a property, or nothing when it lies outside the parsed buffer.
std::optional<ByteSpan> propertyContent(ByteSpan span, const Property& property);

struct Nclx {
  uint16_t colourPrimaries = 0;
  uint16_t transferCharacteristics = 0;
  uint16_t matrixCoefficients = 0;
  uint8_t fullRange = 0;
};

// A `colr` content of colour type nclx: exactly 11 bytes, the 7 reserved bits clear.
std::optional<Nclx> parseNclx(ByteSpan content);

struct ImageExtents {
  uint32_t width = 0;
  uint32_t height = 0;
};

// `ispe`: version and flags (not checked), width, height; at least 12 bytes.
std::optional<ImageExtents> parseIspe(ByteSpan content);

// `irot`: one byte, the 6 reserved bits clear; the angle in quarter turns anticlockwise.
std::optional<uint8_t> parseIrot(ByteSpan content);

// `imir`: one byte, the 7 reserved bits clear; the mirror axis.
std::optional<uint8_t> parseImir(ByteSpan content);

struct PixelInformation {
  std::vector<uint8_t> bitsPerChannel;
};

// `pixi`: version and flags 0, a channel count, then exactly one depth per channel.
std::optional<PixelInformation> parsePixi(ByteSpan content);

// `mdcv`: the mastering display's colour volume, as HEVC's SEI message of that name stores it.
struct MasteringDisplay {
  struct Chromaticity {
    uint16_t x = 0, y = 0;  // in units of 0.00002
  };
  Chromaticity primaries[3];  // in the file's order (HEVC's convention: green, blue, red)
  Chromaticity whitePoint;
  uint32_t maxLuminance = 0;  // in units of 0.0001 cd/m²
  uint32_t minLuminance = 0;
};

// Exactly 24 bytes: three primaries and the white point as x, y pairs, then the largest and
// smallest luminance.
std::optional<MasteringDisplay> parseMdcv(ByteSpan content);

struct GridDescriptor {
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
};

// A grid item's payload: version 0, flags (bit 0: 32-bit sizes), rows and columns minus one,
// then the output width and height.
std::optional<GridDescriptor> parseGridDescriptor(ByteSpan payload);

}  // namespace z8::hif
