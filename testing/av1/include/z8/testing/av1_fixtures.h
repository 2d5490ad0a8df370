// Committed AV1 still pictures encoded by libaom (testing/av1/make-fixtures.sh), with the colour
// they signal and the checksum of the planes the FFmpeg command-line tool decoded from each with
// libdav1d when it was made. The bytes are compiled in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "z8/base/md5.h"

namespace z8::testing {

struct Av1Fixture {
  std::string name;
  // What an AVIF item's data holds: the sequence header OBU, then the frame OBU, each with its
  // size field.
  std::vector<uint8_t> obus;
  uint32_t width = 0;
  uint32_t height = 0;
  int chroma = 0;  // 400, 420, 422 or 444
  int bitDepth = 0;
  int profile = 0;  // seq_profile
  // Colour the encoder was told to signal, as ITU-T H.273 code points.
  int colourPrimaries = 0;
  int transferCharacteristics = 0;
  int matrixCoefficients = 0;
  bool fullRange = false;
  // MD5 (lower-case hex) and size of the decoded planes, tightly packed in the native raw format.
  std::string planesMd5;
  uint64_t planesBytes = 0;
};

// Names, in manifest order: av1_420_8bit_64x64, av1_420_10bit_64x48 (PQ), av1_444_8bit_64x64,
// av1_400_10bit_62x34 (monochrome), av1_422_12bit_62x34.
std::vector<std::string> av1FixtureNames();

// Throws std::invalid_argument for an unknown name.
const Av1Fixture& av1Fixture(std::string_view name);

}  // namespace z8::testing
