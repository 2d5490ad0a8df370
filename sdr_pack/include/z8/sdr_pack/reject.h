// The refusal of z8_sdr_pack and its reason tokens, spelled as the host expects them.
#pragma once

namespace z8::sdr_pack {

// Thrown by value wherever a check fails; the driver catches it once and prints the line.
struct Reject {
  const char* reason;
};

namespace reason {
// Driver.
inline constexpr const char* kInputBounds = "SDR_INPUT_BOUNDS";
inline constexpr const char* kInputRead = "SDR_INPUT_READ";
inline constexpr const char* kHeifParse = "SDR_HEIF_PARSE";
inline constexpr const char* kPrimary = "SDR_PRIMARY";
inline constexpr const char* kGainOrAux = "SDR_GAIN_OR_AUX";
inline constexpr const char* kGridDimg = "SDR_GRID_DIMG";
inline constexpr const char* kTileItem = "SDR_TILE_ITEM";
inline constexpr const char* kColorUnknown = "SDR_COLOR_UNKNOWN";
inline constexpr const char* kTileCodec = "SDR_TILE_CODEC";
inline constexpr const char* kPixiCodecConflict = "SDR_PIXI_CODEC_CONFLICT";
inline constexpr const char* kTileConflict = "SDR_TILE_CONFLICT";
inline constexpr const char* kTileBytes = "SDR_TILE_BYTES";
inline constexpr const char* kGridPrimaryGeometry = "SDR_GRID_PRIMARY_GEOMETRY";
inline constexpr const char* kGeometry = "SDR_GEOMETRY";
inline constexpr const char* kGridChromaPhase = "SDR_GRID_CHROMA_PHASE";
inline constexpr const char* kOutputWrite = "SDR_OUTPUT_WRITE";
// Property rules.
inline constexpr const char* kPropIndex = "SDR_PROP_INDEX";
inline constexpr const char* kPropBounds = "SDR_PROP_BOUNDS";
inline constexpr const char* kTransformOrAux = "SDR_TRANSFORM_OR_AUX";
inline constexpr const char* kColrUnsupported = "SDR_COLR_UNSUPPORTED";
inline constexpr const char* kColorNotProven = "SDR_COLOR_NOT_PROVEN";
inline constexpr const char* kColrConflict = "SDR_COLR_CONFLICT";
inline constexpr const char* kDuplicateConfig = "SDR_DUPLICATE_CONFIG";
inline constexpr const char* kTransform = "SDR_TRANSFORM";
inline constexpr const char* kDuplicateIspe = "SDR_DUPLICATE_ISPE";
inline constexpr const char* kPixi = "SDR_PIXI";
inline constexpr const char* kUnknownEssential = "SDR_UNKNOWN_ESSENTIAL";
}  // namespace reason

}  // namespace z8::sdr_pack
