// AVIF files through libavif and libaom: the picture as one 4:4:4 AV1 still, full range, its
// colour signalled by CICP, with the photo's Exif and XMP and, for HDR, its light levels and
// mastering display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/colour/light_level.h"
#include "z8/hif/properties.h"
#include "z8/picture/image.h"

namespace z8::encode {

// Whether this build has libavif; where it has not, encodeAvif fails.
extern const bool kWritesAvif;

struct AvifColour {
  uint8_t primaries = 9, transfer = 16, matrix = 9;
};

struct AvifMetadata {
  std::span<const uint8_t> exif;                          // a TIFF structure
  std::string_view xmp;                                   // an XMP packet
  std::optional<colour::ContentLightLevel> lightLevel;    // clli
  std::optional<hif::MasteringDisplay> masteringDisplay;  // mdcv
};

// A 16-bit picture becomes 10-bit samples, an 8-bit one 8-bit samples. A failure has the status
// outputFailed and libavif's words. The bytes do not depend on `threads`.
Outcome<std::vector<uint8_t>> encodeAvif(const picture::RgbImage& picture, const AvifColour& colour, unsigned threads,
                                         const AvifMetadata& metadata = {});

}  // namespace z8::encode
