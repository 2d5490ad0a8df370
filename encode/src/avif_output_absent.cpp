// A build without libavif (the Windows build so far): no AVIF is written.
#include "z8/encode/avif_output.h"

namespace z8::encode {

const bool kWritesAvif = false;

Outcome<std::vector<uint8_t>> encodeAvif(const picture::RgbImage&, const AvifColour&, unsigned, const AvifMetadata&) {
  return Failure{ExitStatus::outputFailed, "this build of z8_host writes no AVIF."};
}

}  // namespace z8::encode
