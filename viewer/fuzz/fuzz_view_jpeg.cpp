// The viewer's JPEG reader on any bytes: the marker walk, the multi-picture index, the gain map's
// XMP and libjpeg; what it accepts is also turned into light and into the SDR picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "z8/view/ultra_hdr_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  z8::Outcome<z8::view::JpegImage> image = z8::view::readJpeg(std::span<const uint8_t>(data, size));
  // Light for a picture of a few megapixels at most, so that a run stays quick.
  if (image.ok() && uint64_t(image.value().primary.width) * image.value().primary.height <= 4'000'000) {
    z8::view::hdrOf(image.value());
    z8::view::sdrOf(image.value());
  }
  return 0;
}
