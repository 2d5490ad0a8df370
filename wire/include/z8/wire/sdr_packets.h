// The Z8SDRPK2 stream z8_sdr_pack writes: a 56-byte header, then one record (length, bitstream)
// per tile; or its reject line; and its exit statuses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "z8/wire/header_fields.h"
#include "z8/wire/limits.h"
#include "z8/wire/reason_token.h"

namespace z8::wire {

inline constexpr Magic kSdrMagic = {'Z', '8', 'S', 'D', 'R', 'P', 'K', '2'};

struct SdrPacketHeader {
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t transferCharacteristics = 0;
  uint32_t fullRange = 0;
  uint32_t rotation = 0;
  uint32_t chromaFormatIdc = 0;
  uint32_t bitDepth = 0;
  uint32_t matrixCoefficients = 0;
};

inline constexpr FieldList<SdrPacketHeader, 12> kSdrHeaderFields = {&SdrPacketHeader::imageWidth,
                                                                    &SdrPacketHeader::imageHeight,
                                                                    &SdrPacketHeader::tileWidth,
                                                                    &SdrPacketHeader::tileHeight,
                                                                    &SdrPacketHeader::columns,
                                                                    &SdrPacketHeader::rows,
                                                                    &SdrPacketHeader::transferCharacteristics,
                                                                    &SdrPacketHeader::fullRange,
                                                                    &SdrPacketHeader::rotation,
                                                                    &SdrPacketHeader::chromaFormatIdc,
                                                                    &SdrPacketHeader::bitDepth,
                                                                    &SdrPacketHeader::matrixCoefficients};
inline constexpr size_t kSdrHeaderBytes = kMagicBytes + bytesOf(kSdrHeaderFields);

inline constexpr uint32_t kSdrMaxImageSide = 16384;
// A record's bitstream plus all earlier records must stay below the budget, so that the records
// with their length words stay within 64 MiB.
inline constexpr uint64_t kSdrRecordsBudget = 67'107'840;
inline constexpr uint64_t kSdrMaxRecordsBytes = kSdrRecordsBudget + 4 * kMaxTiles;
inline constexpr uint64_t kSdrMaxStreamBytes = kSdrHeaderBytes + kSdrMaxRecordsBytes;

inline std::vector<uint8_t> encodeSdrHeader(const SdrPacketHeader& header) {
  std::vector<uint8_t> out;
  out.reserve(kSdrHeaderBytes);
  appendMagic(out, kSdrMagic);
  appendFields(out, kSdrHeaderFields, header);
  return out;
}

// The line instead of a stream: the prefix, a reason token, a line feed.
inline constexpr std::string_view kSdrRejectPrefix = "Z8SDRREJ:";

inline std::string sdrRejectLineText(std::string_view reason) { return tokenLineText(kSdrRejectPrefix, reason); }

// What z8_sdr_pack's standard output starts with: a stream, or a reject line, which must then be
// all of it.
struct SdrRejectRead {
  bool reject = false;     // the output begins with the prefix
  std::string_view token;  // empty when the line is malformed
};

inline SdrRejectRead readSdrReject(std::span<const uint8_t> output) {
  std::string_view text(reinterpret_cast<const char*>(output.data()), output.size());
  SdrRejectRead read;
  read.reject = text.substr(0, kSdrRejectPrefix.size()) == kSdrRejectPrefix;
  if (read.reject) read.token = readTokenLine(kSdrRejectPrefix, text).value_or(std::string_view());
  return read;
}

inline constexpr int kSdrDone = 0;          // stream or reject line written and flushed
inline constexpr int kSdrStreamFailed = 1;  // stream written but not flushed, or cut short
inline constexpr int kSdrRejectFailed = 2;  // reject line not written or not flushed
inline constexpr int kSdrOtherError = 3;    // anything unforeseen; nothing printed

}  // namespace z8::wire
