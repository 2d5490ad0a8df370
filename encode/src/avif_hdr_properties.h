// The HDR properties libavif 0.11 does not write (content light level, mastering display), added
// to the file it wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "z8/colour/light_level.h"
#include "z8/hif/properties.h"

namespace z8::encode {

// Appends `clli` and `mdcv` properties (each where given) to the item properties and associates
// them with the primary item, in a file laid out as libavif writes it: boxes of 32-bit sizes, one
// `meta` box before the media data, the properties before their associations. Every item location
// past the meta box moves with the bytes. False, the file unchanged, where the layout is not that.
bool addHdrProperties(std::vector<uint8_t>& file, const std::optional<colour::ContentLightLevel>& lightLevel,
                      const std::optional<hif::MasteringDisplay>& masteringDisplay);

}  // namespace z8::encode
