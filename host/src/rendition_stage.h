// The stage of the SDR modes: z8_hdr_compute loaded and asked for the SDR rendition of an HDR
// image (and its gain map for the Ultra HDR JPEG).
#pragma once

#include "z8/host/colour_conversion.h"
#include "z8/host/host_options.h"
#include "z8/host/image.h"
#include "z8/host/outcome.h"
#include "z8/host/sdr_rendition.h"
#include "z8/host/tile_stream.h"

namespace z8::host {

// Adds the rendition's stages to `times`.
Outcome<Rendition> renderWithLibrary(const HostOptions& options, const TileStream& stream, const PlaneSource& image,
                                     const ConversionOptions& signal, StageTimes& times);

}  // namespace z8::host
