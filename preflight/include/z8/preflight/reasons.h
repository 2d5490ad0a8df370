// The reason tokens of preflight's reject lines, spelled as the host expects them.
#pragma once

#include <optional>

namespace z8::preflight {

// A refusal's token, never null.
using Reason = const char*;
// What a check answers: the refusal it found, or nothing when the input passes it.
using Refusal = std::optional<Reason>;

namespace reason {
inline constexpr Reason kParse = "PARSE";
inline constexpr Reason kPrimaryTransformOrAux = "PRIMARY_TRANSFORM_OR_AUX";
inline constexpr Reason kPrimaryNotExplicitHdr = "PRIMARY_NOT_EXPLICIT_HDR";
inline constexpr Reason kDuplicateGridDimg = "DUPLICATE_GRID_DIMG";
inline constexpr Reason kGridTopology = "GRID_TOPOLOGY";
inline constexpr Reason kNotHevcTile = "NOT_HEVC_TILE";
inline constexpr Reason kTileMetaConflict = "TILE_META_CONFLICT";
inline constexpr Reason kTileNclxRequired = "TILE_NCLX_REQUIRED";
inline constexpr Reason kHdrNotSupportedHevc10Bit = "HDR_NOT_SUPPORTED_HEVC_10_BIT";
inline constexpr Reason kMixedTileHevcFormat = "MIXED_TILE_HEVC_FORMAT";
inline constexpr Reason kTileGeometry = "TILE_GEOMETRY";
inline constexpr Reason kMixedTileDimensions = "MIXED_TILE_DIMENSIONS";
inline constexpr Reason kTileSample = "TILE_SAMPLE";
inline constexpr Reason kTilePacketBudget = "TILE_PACKET_BUDGET";
inline constexpr Reason kOutputGeometry = "OUTPUT_GEOMETRY";

// Headers-only reading.
inline constexpr Reason kTopLevelHeader = "TOP_LEVEL_HEADER";
inline constexpr Reason kMetaHeaderBound = "META_HEADER_BOUND";
inline constexpr Reason kMetaHeaderRead = "META_HEADER_READ";
inline constexpr Reason kMetaChildHeader = "META_CHILD_HEADER";
inline constexpr Reason kMetaChildRead = "META_CHILD_READ";
inline constexpr Reason kMetaMissing = "META_MISSING";
}  // namespace reason

}  // namespace z8::preflight
