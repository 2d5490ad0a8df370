// The stage of the SDR modes: z8_hdr_compute loaded and asked for the SDR rendition of an HDR
// image (and its gain map for the Ultra HDR JPEG).
#pragma once

#include "z8/colour/colour_conversion.h"
#include "z8/host/host_options.h"
#include "z8/picture/image.h"
#include "z8/base/outcome.h"
#include "z8/rendition/sdr_rendition.h"
#include "z8/road/tile_stream.h"

namespace z8::host {

// Adds the rendition's stages to `times`.
Outcome<rendition::Rendition> renderWithLibrary(const HostOptions& options, const road::TileStream& stream,
                                                const picture::PlaneSource& image,
                                                const colour::ConversionOptions& signal, StageTimes& times);

}  // namespace z8::host
