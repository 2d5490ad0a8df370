// The streams of z8_picture_decode, the host's decoder for every HEVC and AV1 picture a HEIF or
// AVIF file holds. Requests: 1 to 131,072 Z8PICRQ1 records closed by Z8PICEND. Replies: one
// Z8PICFR1 record per request, in request order, then Z8PICEND echoed. All header fields are
// 32-bit big-endian words.
//
// A request's payload is one coded picture: for HEVC an Annex B byte stream (00 00 00 01 before
// every NAL unit, parameter sets first); for AV1 low-overhead OBUs with size fields (the av1C
// configuration OBUs, then the item's data).
//
// A reply's planes follow its header: Y, then Cb and Cr (none for 4:0:0), row by row with nothing
// between rows or planes; samples of 8-bit pictures are one byte, of 9 to 12 bits two bytes
// little-endian holding the value as coded. A 4:4:4 picture with the identity matrix (0) comes as
// coded too: G, B, R in the Y, Cb, Cr places. Chroma planes of 4:2:0 and 4:2:2 are half the width
// rounded up, of 4:2:0 also half the height rounded up.
#pragma once

#include <string_view>

#include "z8/wire/header_fields.h"

namespace z8::wire {

inline constexpr Magic kPictureRequestMagic = {'Z', '8', 'P', 'I', 'C', 'R', 'Q', '1'};
inline constexpr Magic kPictureEndMarker = {'Z', '8', 'P', 'I', 'C', 'E', 'N', 'D'};
inline constexpr Magic kPictureFrameMagic = {'Z', '8', 'P', 'I', 'C', 'F', 'R', '1'};

inline constexpr uint32_t kPictureCodecHevc = 1;
inline constexpr uint32_t kPictureCodecAv1 = 2;

struct PictureRequestHeader {
  uint32_t codec = 0;  // kPictureCodecHevc or kPictureCodecAv1
  uint32_t width = 0;  // the picture the payload must decode to, exactly (the item's ispe)
  uint32_t height = 0;
  uint32_t payloadLength = 0;
};
inline constexpr FieldList<PictureRequestHeader, 4> kPictureRequestFields = {
    &PictureRequestHeader::codec, &PictureRequestHeader::width, &PictureRequestHeader::height,
    &PictureRequestHeader::payloadLength};
inline constexpr size_t kPictureRequestHeaderBytes = kMagicBytes + bytesOf(kPictureRequestFields);

// Bounds, checked on each header before anything is read or allocated for it, as the host's
// picture plan (z8/hif/picture_plan.h) bounds what it sends. One picture: the largest the highest
// levels of HEVC and AV1 define (35,651,584 luma samples), each side at most 16,384. A stream:
// every coded image of one picture together, alpha included (twice the plan's 256 Mi pixels), in
// at most two grids of 256 x 256 tiles.
inline constexpr uint32_t kPictureMaxSide = 16'384;
inline constexpr uint64_t kPictureMaxPixels = 35'651'584;
inline constexpr uint64_t kPictureStreamMaxPixels = 536'870'912;
inline constexpr uint32_t kPictureMaxRecords = 131'072;
// The shortest payload that holds a start code and a NAL unit header, or an OBU header and size.
inline constexpr uint32_t kPictureMinPayload = 2;
// The whole input file's cap: no item can be longer.
inline constexpr uint32_t kPictureMaxPayload = 64u << 20;

inline void appendPictureRequest(std::vector<uint8_t>& out, const PictureRequestHeader& header) {
  appendMagic(out, kPictureRequestMagic);
  appendFields(out, kPictureRequestFields, header);
}

inline constexpr uint32_t kPictureChroma400 = 400;
inline constexpr uint32_t kPictureChroma420 = 420;
inline constexpr uint32_t kPictureChroma422 = 422;
inline constexpr uint32_t kPictureChroma444 = 444;

struct PictureFrameHeader {
  uint32_t codec = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t profile = 0;     // HEVC general_profile_idc, or AV1 seq_profile
  uint32_t chroma = 0;      // 400, 420, 422 or 444
  uint32_t bitDepth = 0;    // 8 to 12, luma and chroma alike
  uint32_t sampleSize = 0;  // bytes per sample: 1 for 8 bits, else 2
  // ITU-T H.273 code points from the bitstream (HEVC VUI, AV1 colour config): 2 (unspecified)
  // where it says nothing; fullRange 0 there.
  uint32_t colourPrimaries = 0;
  uint32_t transferCharacteristics = 0;
  uint32_t matrixCoefficients = 0;
  uint32_t fullRange = 0;
  uint32_t chromaLocation = 0;  // FFmpeg's AVChromaLocation: 0 unspecified, 1 left, 2 centre, 3 top left...
  uint32_t sampleBytes = 0;     // the planes that follow, in bytes
};
inline constexpr FieldList<PictureFrameHeader, 13> kPictureFrameFields = {&PictureFrameHeader::codec,
                                                                          &PictureFrameHeader::width,
                                                                          &PictureFrameHeader::height,
                                                                          &PictureFrameHeader::profile,
                                                                          &PictureFrameHeader::chroma,
                                                                          &PictureFrameHeader::bitDepth,
                                                                          &PictureFrameHeader::sampleSize,
                                                                          &PictureFrameHeader::colourPrimaries,
                                                                          &PictureFrameHeader::transferCharacteristics,
                                                                          &PictureFrameHeader::matrixCoefficients,
                                                                          &PictureFrameHeader::fullRange,
                                                                          &PictureFrameHeader::chromaLocation,
                                                                          &PictureFrameHeader::sampleBytes};
inline constexpr size_t kPictureFrameHeaderBytes = kMagicBytes + bytesOf(kPictureFrameFields);

struct PicturePlanes {
  uint32_t count = 0;  // 1 for 4:0:0, else 3
  uint32_t width[3] = {};
  uint32_t height[3] = {};
  uint32_t rowBytes[3] = {};
  uint64_t bytes = 0;  // all planes
};

// The planes of a width x height picture within the bounds above (false outside them, or for a
// chroma or sample size the format does not have).
constexpr bool picturePlanes(uint32_t width, uint32_t height, uint32_t chroma, uint32_t sampleSize,
                             PicturePlanes& planes) {
  if (width == 0 || height == 0 || width > kPictureMaxSide || height > kPictureMaxSide ||
      uint64_t(width) * height > kPictureMaxPixels || (sampleSize != 1 && sampleSize != 2))
    return false;
  uint32_t chromaWidth = 0, chromaHeight = 0;
  switch (chroma) {
    case kPictureChroma400: break;
    case kPictureChroma420: chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2; break;
    case kPictureChroma422: chromaWidth = (width + 1) / 2, chromaHeight = height; break;
    case kPictureChroma444: chromaWidth = width, chromaHeight = height; break;
    default: return false;
  }
  planes = {};
  planes.count = chroma == kPictureChroma400 ? 1 : 3;
  for (uint32_t p = 0; p < planes.count; ++p) {
    planes.width[p] = p == 0 ? width : chromaWidth;
    planes.height[p] = p == 0 ? height : chromaHeight;
    planes.rowBytes[p] = planes.width[p] * sampleSize;
    planes.bytes += uint64_t(planes.rowBytes[p]) * planes.height[p];
  }
  return true;  // at most 2 x 3 x 35,651,584 bytes: inside 32 bits
}

inline void appendPictureFrameHeader(std::vector<uint8_t>& out, const PictureFrameHeader& header) {
  appendMagic(out, kPictureFrameMagic);
  appendFields(out, kPictureFrameFields, header);
}

inline constexpr int kPictureDecoderSuccess = 0;
inline constexpr int kPictureDecoderStreams = 2;      // standard streams could not be made binary
inline constexpr int kPictureDecoderEnvironment = 3;  // an argument, or FFmpeg lacks a decoder
inline constexpr int kPictureDecoderMalformed = 4;    // framing or a header out of bounds
inline constexpr int kPictureDecoderFailure = 5;      // decoding, checking or writing a picture
inline constexpr int kPictureDecoderTooLarge = 6;     // a picture or the stream over the pixel caps

// A few words for a user reading the host's message.
constexpr std::string_view pictureDecoderStatusMeaning(int status) {
  switch (status) {
    case kPictureDecoderStreams: return "standard streams";
    case kPictureDecoderEnvironment: return "arguments, or FFmpeg without the HEVC or AV1 decoder";
    case kPictureDecoderMalformed: return "malformed request";
    case kPictureDecoderFailure: return "the picture could not be decoded, or output failed";
    case kPictureDecoderTooLarge: return "the picture is larger than the decoder takes";
    default: return "unknown status";
  }
}

}  // namespace z8::wire
