// The outputs that go through z8_hdr_compute: an 8-bit SDR PNG (sRGB or Display P3) and the
// Ultra HDR gain-map JPEG; and the plain JPEG of an SDR source in the gain-map mode.
#pragma once

#include "z8/host/colour_conversion.h"
#include "z8/host/host_run.h"
#include "z8/host/image.h"
#include "z8/host/sdr_rendition.h"
#include "z8/host/tile_stream.h"

namespace z8::host {

// For an HDR image: loads the compute library and renders. False, with `result` finished, on a
// failure.
bool renderSdrRendition(const HostOptions& options, const TileStream& stream, const PlaneSource& image,
                        const ConversionOptions& signal, HostResult& result, Rendition& rendition);

// Finishes `result` by writing the rendition as the PNG or the gain-map JPEG.
HostResult writeSdrRendition(const HostOptions& options, const TileStream& stream, Rendition& rendition,
                             HostResult result);

// Finishes `result` for an SDR source in the gain-map mode: there is no HDR to keep, so the
// JPEG has no gain map.
HostResult writePlainJpeg(const HostOptions& options, const TileStream& stream, const RgbImage& rgb, HostResult result);

}  // namespace z8::host
