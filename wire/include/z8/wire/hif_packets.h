// The Z8HIFPK2 stream preflight writes in packets mode: a 60-byte header, then one record (item
// id, length, bitstream) per tile; and preflight's reject line and exit statuses.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "z8/wire/header_fields.h"
#include "z8/wire/image_layout.h"
#include "z8/wire/limits.h"
#include "z8/wire/reason_token.h"

namespace z8::wire {

inline constexpr Magic kHifMagic = {'Z', '8', 'H', 'I', 'F', 'P', 'K', '2'};

// The image's layout, then the primary's rotation.
struct HifPacketHeader : ImageLayout {
  uint32_t rotation = 0;
};

// Its word order differs from the plan line's.
inline constexpr FieldList<HifPacketHeader, 13> kHifHeaderFields = {
    &HifPacketHeader::primary,     &HifPacketHeader::width,    &HifPacketHeader::height,
    &HifPacketHeader::cols,        &HifPacketHeader::rows,     &HifPacketHeader::tileWidth,
    &HifPacketHeader::tileHeight,  &HifPacketHeader::tiles,    &HifPacketHeader::chromaIdc,
    &HifPacketHeader::hevcProfile, &HifPacketHeader::transfer, &HifPacketHeader::fullRange,
    &HifPacketHeader::rotation};
inline constexpr size_t kHifHeaderBytes = kMagicBytes + bytesOf(kHifHeaderFields);

struct HifRecordHeader {
  uint32_t itemId = 0;
  uint32_t length = 0;
};
inline constexpr FieldList<HifRecordHeader, 2> kHifRecordFields = {&HifRecordHeader::itemId, &HifRecordHeader::length};
inline constexpr size_t kHifRecordHeaderBytes = bytesOf(kHifRecordFields);

inline constexpr uint32_t kHifMaxTileSide = 8192;
// All tile bitstreams of one stream together.
inline constexpr uint64_t kHifPacketBudget = 75'497'472;
inline constexpr uint64_t kHifMaxStreamBytes = kHifHeaderBytes + kMaxTiles * kHifRecordHeaderBytes + kHifPacketBudget;

inline std::vector<uint8_t> encodeHifHeader(const HifPacketHeader& header) {
  std::vector<uint8_t> out;
  out.reserve(kHifHeaderBytes);
  appendMagic(out, kHifMagic);
  appendFields(out, kHifHeaderFields, header);
  return out;
}

inline std::vector<uint8_t> encodeHifRecordHeader(const HifRecordHeader& record) {
  std::vector<uint8_t> out;
  appendFields(out, kHifRecordFields, record);
  return out;
}

// Preflight's answers: the reject line (on standard output in plan modes, on standard error in
// packets mode) and its exit statuses.
inline constexpr std::string_view kPreflightRejectPrefix = "REJECT reason=";
inline constexpr int kPreflightAccepted = 0;
inline constexpr int kPreflightRefused = 1;
inline constexpr int kPreflightInputError = 2;
inline constexpr int kPreflightWriteError = 3;

// Packets mode's reject line, on standard error: the prefix, the reason token, a line feed.
inline std::string packetsRejectLineText(std::string_view reason) {
  return tokenLineText(kPreflightRejectPrefix, reason);
}

// The reason token when `text` is exactly one packets-mode reject line.
inline std::optional<std::string_view> readPacketsRejectLine(std::string_view text) {
  return readTokenLine(kPreflightRejectPrefix, text);
}

}  // namespace z8::wire
