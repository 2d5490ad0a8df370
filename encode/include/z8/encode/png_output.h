// Writes an R'G'B' picture as a PNG that signals its colour, atomically: a temporary file
// next to the target, renamed into place only once it is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "z8/hif/properties.h"
#include "z8/picture/image.h"
#include "z8/colour/light_level.h"
#include "z8/base/outcome.h"

namespace z8::encode {

// The cICP chunk's four bytes (H.273 code points); matrix 0 and full range 1 for R'G'B'.
struct PngColour {
  uint8_t primaries = 9;
  uint8_t transfer = 16;
  uint8_t matrix = 0;
  uint8_t fullRange = 1;
  bool srgbChunk = false;  // also write sRGB (perceptual intent)
  // Also write iCCP with this profile, for viewers that do not read cICP.
  const std::vector<uint8_t>* iccProfile = nullptr;
  const char* iccName = "";
};

// What the picture says of itself beyond its colour, each chunk written when present.
struct PngMetadata {
  std::optional<colour::ContentLightLevel> lightLevel;    // cLLI
  std::optional<hif::MasteringDisplay> masteringDisplay;  // mDCV
  std::span<const uint8_t> exif;                          // eXIf: a TIFF structure
  std::string_view xmp;                                   // iTXt with keyword XML:com.adobe.xmp
};

// How the image data is compressed.
struct PngCompression {
  bool choosePerRow = true;  // the filter of least sum per row; else Up on every row
  int deflateLevel = 6;      // zlib's level for 16-bit rows, 1 to 9; 0: Huffman codes only, either depth
  // 8-bit rows: each strip coded twice, with zlib's run-length strategy and with its search at
  // this level, the smaller kept. Runs suit photographs' filtered rows (smaller than level 6's
  // search on the SDR renditions), the search suits drawn gradients; level 6 on 8-bit rows cost
  // several times as much as both together.
  int eightBitLevel = 4;
};
// A filter per row and zlib's level 6: within a few per cent of level 9's size at a fraction
// of its time.
inline constexpr PngCompression kPngStandard{};
// A filter per row and Huffman codes only: several times faster, and larger.
inline constexpr PngCompression kPngFast{true, 0};

// On failure (status outputFailed) the target is untouched and no temporary file is left
// behind. The rows are compressed on up to `threads` threads; the file's bytes do not depend on
// that number.
Outcome<> writePngAtomically(const std::string& path, const picture::RgbImage& image, const PngColour& colour,
                             unsigned threads = 1, const PngCompression& compression = kPngStandard,
                             const PngMetadata& metadata = {});

}  // namespace z8::encode
