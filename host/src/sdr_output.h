// The outputs that go through z8_hdr_compute: an 8-bit SDR PNG (sRGB or Display P3) and the
// Ultra HDR gain-map JPEG; and the plain JPEG of an SDR source in the gain-map mode.
#pragma once

#include "colour_conversion.h"
#include "host_run.h"
#include "image.h"
#include "tile_stream.h"

namespace z8::host {

// Finishes `result` for an HDR image: loads the compute library, renders and writes the output.
HostResult writeSdrRendition(const HostOptions& options, const TileStream& stream, const PlaneSource& image,
                             const ConversionOptions& signal, HostResult result);

// Finishes `result` for an SDR source in the gain-map mode: there is no HDR to keep, so the
// JPEG has no gain map.
HostResult writePlainJpeg(const HostOptions& options, const TileStream& stream, const RgbImage& rgb, HostResult result);

}  // namespace z8::host
