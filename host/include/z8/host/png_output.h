// Writes an R'G'B' picture as a PNG that signals its colour, atomically: a temporary file
// next to the target, renamed into place only once it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z8/host/image.h"
#include "z8/host/outcome.h"

namespace z8::host {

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

// On failure (status outputFailed) the target is untouched and no temporary file is left
// behind. The rows are compressed on up to `threads` threads; the file's bytes do not depend on
// that number.
Outcome<> writePngAtomically(const std::string& path, const RgbImage& image, const PngColour& colour,
                             unsigned threads = 1);

}  // namespace z8::host
