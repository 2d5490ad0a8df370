// The first coded picture of an x265 Annex B stream, ready to be stored as a HEIF item:
// parameter sets for hvcC and the picture's NAL units for the item payload.
#pragma once

#include <cstdint>
#include <vector>

#include "z8/testing/heif_builder.h"

namespace z8::testing {

using Bytes = std::vector<uint8_t>;

struct CodedPicture {
  std::vector<Bytes> vps, sps, pps;  // NAL units without start codes
  std::vector<Bytes> slices;         // VCL units of the first picture only
  uint32_t width = 0, height = 0;    // after the conformance window
  uint8_t chromaFormat = 0;
  uint8_t bitDepth = 0;
  uint8_t profile = 0;
  uint8_t level = 0;
};

// Splits at 3- and 4-byte start codes; drops SEI and every unit of later pictures.
// Throws std::runtime_error when the stream lacks a parameter set or a picture.
CodedPicture firstCodedPicture(const Bytes& annexB);

// An hvc1 item holding the picture, with hvcC (from the picture's own parameter sets) and
// ispe first, then `extra`.
z8::testing::Item pictureItem(uint32_t id, const CodedPicture& picture,
                              std::vector<z8::testing::PropertyRef> extra = {});

}  // namespace z8::testing
