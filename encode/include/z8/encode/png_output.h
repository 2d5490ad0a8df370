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
  bool cicpChunk = true;   // false for pixels in the ICC profile's space, which cICP would override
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
  // The filter of least sum per row, or filter None on a strip where a fast trial finds that
  // smaller; else Up on every row.
  bool choosePerRow = true;
  // libdeflate's level, 1 to 12, for 16-bit strips that are not close to random; 0: Huffman
  // codes only, without back-references, either depth.
  int deflateLevel = 6;
  // The level for 8-bit strips. Level 7 is 2 % smaller on the benchmark's SDR renditions but
  // 40 % slower, slower than zlib's two codings were.
  int eightBitLevel = 6;
  // With choosePerRow, the level of each strip moved by what the filter trial foretells: slower
  // searches for strips that shrink well (smooth, near-black, runs), a faster one for 8-bit
  // strips that barely halve. False: the levels above on every strip.
  bool levelByTrial = true;
};
// libdeflate's level 6, moved by the trial: on the benchmark's pictures at most 1.05 times the
// smaller of FFmpeg's and optipng's PNG, and on 8-bit photographs faster than level 6.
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
