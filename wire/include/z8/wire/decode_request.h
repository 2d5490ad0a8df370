// The request stream z8_hevc_decode reads: one Z8HEVC01 request, or 1 to 256 Z8HEVC02 records
// closed by Z8END002 (which the decoder echoes after its frame records); and its exit statuses.
#pragma once

#include <string_view>

#include "z8/wire/header_fields.h"
#include "z8/wire/limits.h"

namespace z8::wire {

inline constexpr Magic kSingleRequestMagic = {'Z', '8', 'H', 'E', 'V', 'C', '0', '1'};
inline constexpr Magic kRequestRecordMagic = {'Z', '8', 'H', 'E', 'V', 'C', '0', '2'};
inline constexpr Magic kRequestEndMarker = {'Z', '8', 'E', 'N', 'D', '0', '0', '2'};

struct DecodeRequestHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t payloadLength = 0;
};
inline constexpr FieldList<DecodeRequestHeader, 3> kRequestFields = {
    &DecodeRequestHeader::width, &DecodeRequestHeader::height, &DecodeRequestHeader::payloadLength};
inline constexpr size_t kRequestHeaderBytes = kMagicBytes + bytesOf(kRequestFields);

inline constexpr uint32_t kRequestMaxSide = 8192;
inline constexpr uint64_t kRequestMaxPixels = kMaxTilePixels;
// The shortest payload that holds a start code and a unit header byte.
inline constexpr uint32_t kRequestMinPayload = 5;
inline constexpr uint32_t kRequestMaxPayload = kMaxTileBitstreamBytes;
inline constexpr unsigned kRequestMaxRecords = kMaxTiles;

inline void appendRequestRecord(std::vector<uint8_t>& out, const Magic& magic, const DecodeRequestHeader& header) {
  appendMagic(out, magic);
  appendFields(out, kRequestFields, header);
}

inline constexpr int kDecoderSuccess = 0;
inline constexpr int kDecoderStreams = 2;           // standard streams could not be made binary
inline constexpr int kDecoderEnvironment = 3;       // an argument, or other FFmpeg libraries
inline constexpr int kDecoderMalformedRequest = 4;  // framing or header bounds
inline constexpr int kDecoderFailure = 5;           // anything after the header bounds passed

// A few words for a user reading the host's message.
constexpr std::string_view decoderStatusMeaning(int status) {
  switch (status) {
    case kDecoderStreams: return "standard streams";
    case kDecoderEnvironment: return "arguments or FFmpeg version";
    case kDecoderMalformedRequest: return "malformed request";
    case kDecoderFailure: return "decode or output failure";
    default: return "unknown status";
  }
}

}  // namespace z8::wire
