// The SDR rendition of an HDR image through z8_hdr_compute: decoded samples become non-linear
// R'G'B' floats batch by batch (never the whole image at once), a peak pass over the whole image
// sets the tone-mapping white (PQ), and a conversion pass gives the 8-bit SDR picture and, when
// asked, the gain map. Several handles share the batches, one thread each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "z8/colour/colour_conversion.h"
#include "z8/rendition/compute_library.h"
#include "z8/rendition/signal_source.h"
#include "z8/colour/gain_map.h"
#include "z8/picture/image.h"
#include "z8/base/outcome.h"

namespace z8::rendition {

// The tone-mapping white is the measured peak held inside what the library accepts.
constexpr float kLowestWhite = 600.0f;
constexpr float kHighestWhite = 10'000.0f;
// What the library is given where it does not read the value (HLG, the peak pass).
constexpr float kUnreadWhite = 1'000.0f;

// The gain map is stored at a quarter, half or the full size of the picture per side, and coded
// at one of a few JPEG qualities: the smallest size, then the lowest quality, whose decoded and
// scaled-up ratio is within this many stops of 99 % of the pixels' own.
inline constexpr float kGainMapTolerance = 0.2f;

struct RenditionRequest {
  bool pq = true;         // else HLG: no peak pass
  bool p3 = false;        // the Display-P3 shader instead of the BT.709 one
  bool gainMap = false;   // also keep the ratio channel as a gain map
  uint32_t rotation = 0;  // quarter turns anticlockwise, as the image is shown
  unsigned threads = 1;   // for the gain map's codes
};

// Seconds.
struct RenditionTimes {
  double toFloats = 0;        // both passes together
  double peakPass = 0;        // the library's calls only
  double conversionPass = 0;  // the library's calls and the storing of their results
};

struct Rendition {
  picture::RgbImage sdr;       // 8-bit, sRGB-encoded, in the shader's primaries, turned
  picture::GreyImage gainMap;  // when asked: one code per block of 1, 2 or 4 pixels a side, turned like `sdr`
  colour::GainMapValues gainMapValues;
  int gainMapQuality = colour::kGainMapQuality;  // the JPEG quality the map's size was measured at
  float measuredPeak = 0;                        // cd/m², 0 for HLG
  float white = kUnreadWhite;
  uint64_t dispatches = 0;
  RenditionTimes times;
};

// `signal` says how the decoded codes become R'G'B' (matrix, range, chroma siting). Each of
// `compute` must have an open handle; each is driven by a thread of its own, one call at a
// time, as the library allows. A failure (computeFailed) names the call of the library that
// failed and how. The picture does not depend on the number of handles.
Outcome<Rendition> renderSdr(const picture::PlaneSource& image, const colour::ConversionOptions& signal,
                             std::span<ComputeLibrary* const> compute, const RenditionRequest& request);
// The same on the floats of any source.
Outcome<Rendition> renderSdr(const SignalSource& image, std::span<ComputeLibrary* const> compute,
                             const RenditionRequest& request);
// The same on one handle.
Outcome<Rendition> renderSdr(const picture::PlaneSource& image, const colour::ConversionOptions& signal,
                             ComputeLibrary& compute, const RenditionRequest& request);

// The rows of one unit of work (whole rows of at most one batch, or one row), and how many units
// an image has: more handles than units would have nothing to do.
uint32_t rowsPerBatch(uint32_t width, uint32_t height);
uint32_t renditionBatches(uint32_t width, uint32_t height);

// The tone-mapping white for a measured peak.
float whiteForPeak(float peak);

}  // namespace z8::rendition
