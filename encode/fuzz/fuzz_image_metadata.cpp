// The readers of what a HEIF file carries besides its pixels, on bytes from outside. First byte:
// 0 a whole file (mastering display, Exif and XMP items), 1 an Exif TIFF structure (3: of a
// picture turned by a quarter; 4: its camera's Make and Model), 2 an XMP packet.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "z8/encode/image_metadata.h"
#include "z8/encode/xmp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  using namespace z8::encode;
  switch (data[0]) {
    case 0: readImageMetadata(rest); break;
    case 1:
    case 3: {
      std::vector<uint8_t> tiff(rest.begin(), rest.end());
      normaliseExifOrientation(tiff, data[0] == 3);
      break;
    }
    case 4: readExifCamera(rest); break;
    case 2: z8::encode::cleanPhotoXmp(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size())); break;
    default: break;
  }
  return 0;
}
