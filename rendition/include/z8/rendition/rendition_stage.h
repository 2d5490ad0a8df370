// The stage of the SDR outputs: z8_hdr_compute loaded on as many handles as the picture can keep
// busy and asked for the SDR rendition of a decoded HDR image (and its gain map for the Ultra HDR
// JPEG).
#pragma once

#include <string>

#include "z8/base/outcome.h"
#include "z8/colour/colour_conversion.h"
#include "z8/picture/image.h"
#include "z8/rendition/sdr_rendition.h"
#include "z8/road/decoded_file.h"
#include "z8/road/general_road.h"
#include "z8/road/tile_stream.h"

namespace z8::rendition {

struct RenditionOptions {
  std::string computeLibrary;  // the z8_hdr_compute file
  double callSeconds = 30;     // the most one call of the library may take
  unsigned threads = 1;        // at most this many handles, and threads for the gain map's codes
  bool p3 = false;             // the Display-P3 shader instead of the BT.709 one
  bool gainMap = false;        // also keep the ratio channel as a gain map
};

// `signal` says how `image`'s codes become R'G'B'. The rendition's times are in its `times`.
Outcome<Rendition> renderWithLibrary(const RenditionOptions& options, const road::TileStream& stream,
                                     const picture::PlaneSource& image, const colour::ConversionOptions& signal);

// The same for an HDR picture of the general road, already turned as shown: its R'G'B' in BT.2020
// (carried there in linear light from other primaries). Refused (with words for the report's
// sentence) for primaries whose chromaticities are not known.
Outcome<Rendition> renderGeneral(const road::GeneralPicture& picture, const RenditionOptions& options);

// The same for a decoded file's samples.
Outcome<Rendition> renderDecoded(const road::DecodedFile& file, const RenditionOptions& options);

}  // namespace z8::rendition
