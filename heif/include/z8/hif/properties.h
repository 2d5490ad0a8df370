// Readers of the item properties and the grid descriptor. Each takes the content (the bytes after
// the box header) and answers with its fields, or nothing when the content is malformed; what a
// program accepts beyond that is its own rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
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

// `clap`: the clean aperture as eight 32-bit fields, width, height and the two offsets of the
// centre, each a numerator and a denominator; the offsets' numerators are signed.
struct CleanAperture {
  uint32_t widthN = 0, widthD = 0;
  uint32_t heightN = 0, heightD = 0;
  int32_t horizOffN = 0;
  uint32_t horizOffD = 0;
  int32_t vertOffN = 0;
  uint32_t vertOffD = 0;
};

// Exactly 32 bytes, every denominator non-zero.
std::optional<CleanAperture> parseClap(ByteSpan content);

struct CropRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

// Where the clean aperture lies in a `width` x `height` picture: its size rounded down, its left
// and top edges (the centre's offset from the picture's centre, less half the aperture) rounded
// down, computed exactly. Nothing when the aperture is empty or reaches outside the picture.
std::optional<CropRect> cleanApertureRect(const CleanAperture& clap, uint32_t width, uint32_t height);

// `auxC`: version 0, a terminated type URN, then the subtype bytes to the end.
struct AuxiliaryType {
  std::string_view urn;  // into the parsed buffer, without its terminator
  ByteSpan subtype;
};
inline constexpr uint64_t kMaxAuxiliaryUrnBytes = 1024;

// Nothing when the version is not 0, the URN is empty, unterminated or longer than the limit.
std::optional<AuxiliaryType> parseAuxC(ByteSpan content);

inline constexpr std::string_view kAlphaUrn = "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
inline constexpr std::string_view kHevcAlphaUrn = "urn:mpeg:hevc:2015:auxid:1";
inline constexpr std::string_view kDepthUrn = "urn:mpeg:mpegB:cicp:systems:auxiliary:depth";
inline constexpr std::string_view kHevcDepthUrn = "urn:mpeg:hevc:2015:auxid:2";

enum class AuxiliaryKind { alpha, depth, other };
AuxiliaryKind auxiliaryKind(std::string_view urn);

// The colour type of a `colr` content (its first four bytes), or nothing when it is shorter.
std::optional<uint32_t> colourTypeOf(ByteSpan content);

// A `colr` of colour type `prof` (a restricted profile) or `rICC` (a full one): the profile's
// bytes as they are stored, not judged beyond their size.
struct IccProfile {
  uint32_t colourType = 0;
  ByteSpan bytes;  // into the parsed buffer
};
// Far above any camera's or phone's profile (a few kilobytes; a large printer profile is some
// hundreds), and a bound on what a PNG's iCCP chunk is asked to carry.
inline constexpr uint64_t kMaxIccProfileBytes = 4194304;

// Nothing for another colour type, an empty profile or one above the limit.
std::optional<IccProfile> parseIccColour(ByteSpan content);

struct OverlayOffset {
  int32_t x = 0, y = 0;
};

// An `iovl` item's payload: the canvas fill (red, green, blue, alpha, 16 bits each), the output
// size and one signed offset per input.
struct OverlayDescriptor {
  uint16_t fill[4] = {0, 0, 0, 0};
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
  std::vector<OverlayOffset> offsets;
};

// 2 + 8 + 8 bytes and 8 per input at most, for the most references an item may have.
inline constexpr uint64_t kOverlayDescriptorCap = 65536;

// Version 0, flags (bit 0: 32-bit sizes and offsets), the fill, the output size, then `inputs`
// offsets (at most kMaxReferencedIds); bytes after them are ignored, as the grid's are.
std::optional<OverlayDescriptor> parseOverlayDescriptor(ByteSpan payload, uint32_t inputs);

}  // namespace z8::hif
