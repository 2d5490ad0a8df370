// JPEG files through libjpeg-turbo: a plain SDR JPEG, and the Ultra HDR layout that phones,
// browsers and photo viewers read: the SDR picture as the primary JPEG with the gain-map XMP
// and a multi-picture (MPF) index, followed by the gain map as a second JPEG with its own XMP
// and the same values in the binary gain-map metadata.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "z8/colour/gain_map.h"
#include "z8/picture/image.h"
#include "z8/base/outcome.h"

namespace z8::encode {

constexpr int kPrimaryQuality = 95;

struct JpegFile {
  std::vector<uint8_t> bytes;  // the whole file
  uint64_t primaryBytes = 0;   // of which the primary JPEG (the rest is the gain map)
};

// What the photo says of itself, carried into the JPEG that shows it: the Exif (APP1), left out
// where it does not fit its one segment, and the XMP (APP1), whose packet moves into an extension
// over further APP1 segments where it does not fit one.
struct JpegMetadata {
  std::span<const uint8_t> exif;  // a TIFF structure
  std::string_view xmp;           // an XMP packet
};

// `icc`: an ICC profile to embed (Display P3), or null for plain sRGB. A failure has the status
// outputFailed. Pictures are coded in strips of 64 rows on up to `threads` threads, each strip
// one restart interval, with Huffman tables made for the whole picture; the bytes do not depend
// on the number of threads.
Outcome<JpegFile> encodeSdrJpeg(const picture::RgbImage& sdr, const std::vector<uint8_t>* icc, unsigned threads = 1,
                                const JpegMetadata& metadata = {});
// The primary carries the metadata, its XMP packet joined with the gain-map directory.
// The gain map is coded at `gainMapQuality`; up to 4 megapixels in one pass with Huffman tables
// made for it and no JFIF segment.
Outcome<JpegFile> encodeGainMapJpeg(const picture::RgbImage& sdr, const picture::GreyImage& gainMap,
                                    const colour::GainMapValues& values, const std::vector<uint8_t>* icc,
                                    unsigned threads = 1, const JpegMetadata& metadata = {},
                                    int gainMapQuality = colour::kGainMapQuality);

// A grey picture as a JPEG of its own and back, row by row, for measuring what a quality loses.
// The coded samples are the gain map's (in strips with the standard tables, which decode to the
// same samples); empty when libjpeg fails.
std::vector<uint8_t> encodeGreyJpeg(const picture::GreyImage& picture, int quality, unsigned threads);
// Calls row(y, samples) for each decoded row; false when libjpeg cannot decode the bytes.
bool decodeGreyJpeg(const std::vector<uint8_t>& bytes, const std::function<void(uint32_t, const uint8_t*)>& row);

// A JPEG as coded, before its rows are decoded.
struct JpegHeader {
  uint32_t width = 0, height = 0;
  int components = 0;
  bool cmyk = false;  // CMYK or YCCK
};
// Any JPEG, row by row: `check` (may be empty) sees the header first and refuses the picture by
// answering false; then row(y, samples) gets each row, one sample a pixel where `grey` is asked
// or the JPEG has one component, else RGB. False where refused, or where libjpeg fails: then
// `error` holds its message.
bool decodeJpeg(std::span<const uint8_t> bytes, bool grey, const std::function<bool(const JpegHeader&)>& check,
                const std::function<void(uint32_t, const uint8_t*)>& row, std::string& error);

// The XMP segments' payloads (signature and packet), exposed for the tests that read them back.
// The primary's packet is the photo's own packet with the directory's description added to it,
// or the directory alone when the photo has no packet or one whose RDF element cannot be found.
std::string primaryXmp(uint64_t gainMapLength, std::string_view photoXmp = {});
std::string gainMapXmp(const colour::GainMapValues& values);
// The gain-map metadata in its binary form (APP2, after its namespace), which current readers
// take before the XMP: the version alone in the primary, the whole metadata in the gain map, with
// the XMP's values.
std::string isoGainMapVersion();
std::string isoGainMapMetadata(const colour::GainMapValues& values);

}  // namespace z8::encode
