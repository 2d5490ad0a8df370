// The conversion straight from its formulas, in double precision, written apart from the
// shaders so that agreement means something.
#pragma once

namespace z8::compute::testing {

struct ReferenceResult {
  double r, g, b, ratio;
  double hdr[3];  // the clipped HDR pixel, before the tone map
};

enum class Primaries { bt709, displayP3 };

ReferenceResult referenceConversion(double r, double g, double b, bool pq, double pqPeak, Primaries primaries);
// Luminance in cd/m2 of a PQ pixel.
double referencePqLuminance(double r, double g, double b);

}  // namespace z8::compute::testing
