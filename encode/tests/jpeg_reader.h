// Reads the JPEGs z8_host writes, for the tests: markers walked by their lengths, the
// multi-picture index followed to the second picture, pictures decoded with libjpeg.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace z8::testing {

struct JpegPicture {
  uint32_t width = 0, height = 0;
  int components = 0;
  std::vector<uint8_t> samples;  // interleaved
};

// Throws std::runtime_error when the bytes are not a JPEG libjpeg can decode.
JpegPicture decodeJpeg(const std::vector<uint8_t>& bytes);

// The payloads of the APPn segments before the first scan, each without its length field.
std::vector<std::pair<int, std::string>> appSegments(const std::vector<uint8_t>& jpeg);

// The XMP packet of a JPEG's APP1 segment, empty when there is none.
std::string xmpOf(const std::vector<uint8_t>& jpeg);

// Attributes name="value" of an XMP packet, prefixed names as written (hdrgm:GainMapMax).
std::map<std::string, std::string> xmpAttributes(const std::string& xmp);

// The multi-picture index of a JPEG's APP2 MPF segment.
struct MpfEntry {
  uint32_t attribute = 0, size = 0, offset = 0;
};
struct MpfIndex {
  bool found = false;
  uint64_t base = 0;  // file offset that the entries' offsets count from
  std::vector<MpfEntry> entries;
};
MpfIndex mpfOf(const std::vector<uint8_t>& jpeg);

}  // namespace z8::testing
