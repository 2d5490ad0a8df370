// Committed HEVC pictures encoded by x265 (testing/hevc/make-fixtures.sh), with the hvcC fields and
// the checksum of the planes the FFmpeg command-line tool decoded from each when it was made.
// The bytes are compiled in, so tests need neither x265 nor the source tree at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "z8/base/md5.h"

namespace z8::testing {

inline constexpr int kHevcNalVps = 32;
inline constexpr int kHevcNalSps = 33;
inline constexpr int kHevcNalPps = 34;

struct HevcNalUnit {
  int type = -1;               // nal_unit_type from the NAL unit header
  std::vector<uint8_t> bytes;  // NAL unit header and payload, no start code
};

struct HevcFixture {
  std::string name;
  // The whole file: Annex B byte stream, 00 00 00 01 before every NAL unit, parameter sets first.
  std::vector<uint8_t> annexB;
  std::vector<HevcNalUnit> parameterSets;  // VPS, SPS, PPS units in stream order
  std::vector<HevcNalUnit> pictureNals;    // every other NAL unit (the slices), in stream order

  uint32_t width = 0;  // cropped (conformance window) size
  uint32_t height = 0;
  int chromaFormatIdc = 0;  // 0 = 4:0:0, 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
  int bitDepth = 0;         // luma and chroma alike
  int profileIdc = 0;       // general_profile_idc: 1 Main, 2 Main 10, 3 Main Still Picture, 4 range extensions
  int levelIdc = 0;         // general_level_idc (30 × level)
  int pictures = 0;         // coded pictures in the stream

  // Colour the encoder was told to signal, as ITU-T H.273 code points.
  int colourPrimaries = 0;
  int transferCharacteristics = 0;
  int matrixCoefficients = 0;
  bool fullRange = false;
  int chromaLocSignalled = 0;  // chroma_sample_loc_type in the VUI
  int avChromaLocation = 0;    // FFmpeg's AVChromaLocation for that picture

  // MD5 (lower-case hex) and size of the decoded planes of every picture, tightly packed in the
  // native raw format (yuv420p, yuv420p10le, gray12le, gbrp10le...), as `ffmpeg -f rawvideo` writes them.
  std::string planesMd5;
  uint64_t planesBytes = 0;

  // The picture NAL units as a HEIF item payload: each behind a 4-byte big-endian length.
  std::vector<uint8_t> lengthPrefixedPictureNals() const;
};

// Names, in manifest order: main10_420_64x64, rext_422_64x64, main_420_8bit_64x64,
// rext_420_64x64 (10-bit 4:2:0 in the range extensions profile), rext_422_64x63,
// main10_420_62x34, main10_420_64x64_two (two pictures), main10_420_ramp_128x96 (smooth light
// from black to about 1,700 cd/m2, grey), then for the general decoder msp_420_8bit_64x64 (Main
// Still Picture), rext_444_8bit_64x64, rext_444_10bit_gbr_64x48 (identity matrix),
// rext_400_8bit_64x64, rext_400_12bit_62x34, rext_420_12bit_64x64, rext_422_12bit_62x34.
std::vector<std::string> hevcFixtureNames();

// Throws std::invalid_argument for an unknown name.
const HevcFixture& hevcFixture(std::string_view name);

// To compare decoded planes with planesMd5.
using z8::md5Hex;

}  // namespace z8::testing
