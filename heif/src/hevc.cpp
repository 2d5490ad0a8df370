/*
 * Turns HEVC tile data with length-prefixed NAL units into a start-code stream headed by the
 * configuration's parameter sets. parseHevcConfig comes first, because the other functions need
 * its nalLengthSize and parameterSets. buildTileBitstream copies a contiguous payload into a
 * vector, while walkTileBitstream reads a payload in pieces and hands the same stream to a
 * callback. TileBitstreamSizes runs that walk for the size alone and remembers the answers.
 */
#include "z8/hif/hevc.h"

#include <algorithm>

#include "z8/bytes.h"

namespace z8::hif {
namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

void appendUnit(std::vector<uint8_t>& out, const uint8_t* unit, uint64_t length) {
  out.insert(out.end(), kStartCode, kStartCode + 4);
  out.insert(out.end(), unit, unit + length);
}

}  // namespace

bool parseHevcConfig(const uint8_t* data, uint64_t length, HevcConfig& config) {
  config = HevcConfig{};
  // The highest fixed index read below is 22, so 23 bytes must be there first. After a false
  // result config may be partly filled.
  if (data == nullptr || length < 23 || data[0] != 1) return false;
  config.profileIdc = data[1] & 0x1F;
  config.levelIdc = data[12];
  config.chromaFormatIdc = data[16] & 0x03;
  config.bitDepthLuma = uint8_t((data[17] & 0x07) + 8);
  config.bitDepthChroma = uint8_t((data[18] & 0x07) + 8);
  config.nalLengthSize = uint8_t((data[21] & 0x03) + 1);
  uint8_t arrayCount = data[22];

  ByteCursor c(data, 23, length);
  for (unsigned a = 0; a < arrayCount; ++a) {
    c.u8();  // completeness flag and NAL unit type, not checked
    uint16_t unitCount = c.u16();
    if (!c.ok() || unitCount > kMaxUnitsPerArray) return false;
    for (uint16_t u = 0; u < unitCount; ++u) {
      uint16_t unitLength = c.u16();
      if (!c.ok() || unitLength == 0) return false;
      const uint8_t* unit = c.take(unitLength);
      if (unit == nullptr) return false;
      appendUnit(config.parameterSets, unit, unitLength);
      // A unit is at most 65,535 bytes, so testing after the append lets the vector pass the limit
      // by no more than one unit and its start code.
      if (config.parameterSets.size() > kMaxParameterSetBytes) return false;
    }
  }
  return !config.parameterSets.empty();
}

bool buildTileBitstream(const HevcConfig& config, const uint8_t* payload, uint64_t payloadLength,
                        std::vector<uint8_t>& out, uint64_t cap) {
  out.clear();
  if (payload == nullptr || payloadLength == 0 || config.nalLengthSize < 1 || config.nalLengthSize > 4 ||
      config.parameterSets.size() > cap)
    return false;
  out = config.parameterSets;
  ByteCursor c(payload, 0, payloadLength);
  while (c.remaining() > 0) {
    uint64_t unitLength = c.be(config.nalLengthSize);
    if (!c.ok() || unitLength == 0 || !c.has(unitLength)) return false;
    // A cap below one start code leaves no room at all; checked first so cap - 4 cannot wrap.
    if (cap < 4 || out.size() > cap - 4 || unitLength > cap - out.size() - 4) return false;
    // An exact fit is allowed: with a cap of 100 and 90 bytes in out, a 6-byte unit fills it and a
    // 7-byte one is refused.
    appendUnit(out, c.take(unitLength), unitLength);
  }
  return true;
}

namespace {

// Reads across the payload's pieces as if they were one buffer.
class PieceCursor {
 public:
  explicit PieceCursor(std::span<const std::span<const uint8_t>> pieces) : pieces_(pieces) {
    for (const auto& p : pieces) remaining_ += p.size();
  }
  uint64_t remaining() const { return remaining_; }

  // `width` bytes (1 to 4) that the caller has checked are there.
  uint64_t be(unsigned width) {
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
      // A length field may straddle pieces: with 3 bytes left in one and a width of 4, the last
      // byte comes from the next non-empty piece.
      skipEmpty();
      v = v << 8 | pieces_[index_][offset_++];
    }
    remaining_ -= width;
    return v;
  }

  // Hands `n` bytes (checked to be there) on in place, piece by piece.
  bool pass(uint64_t n, const BitstreamPiece& piece) {
    remaining_ -= n;
    while (n > 0) {
      skipEmpty();
      const size_t take = size_t(std::min<uint64_t>(n, pieces_[index_].size() - offset_));
      if (piece && !piece(pieces_[index_].data() + offset_, take)) return false;
      offset_ += take;
      n -= take;
    }
    return true;
  }

 private:
  // Nothing here stops at the end of pieces_, so it may run only while bytes are still due.
  // Running it before a read, not after, keeps index_ on the last piece once the payload is used
  // up.
  void skipEmpty() {
    while (offset_ == pieces_[index_].size()) ++index_, offset_ = 0;
  }

  std::span<const std::span<const uint8_t>> pieces_;
  size_t index_ = 0;
  size_t offset_ = 0;
  uint64_t remaining_ = 0;
};

}  // namespace

std::optional<uint64_t> walkTileBitstream(const HevcConfig& config, std::span<const std::span<const uint8_t>> payload,
                                          uint64_t cap, const BitstreamPiece& piece) {
  PieceCursor c(payload);
  if (c.remaining() == 0 || config.nalLengthSize < 1 || config.nalLengthSize > 4 || config.parameterSets.size() > cap)
    return std::nullopt;
  // The callback gets data before the later units are checked, so a nullopt may follow pieces
  // already handed on.
  if (piece && !piece(config.parameterSets.data(), config.parameterSets.size())) return std::nullopt;
  uint64_t size = config.parameterSets.size();
  while (c.remaining() > 0) {
    if (c.remaining() < config.nalLengthSize) return std::nullopt;
    const uint64_t unitLength = c.be(config.nalLengthSize);
    if (unitLength == 0 || unitLength > c.remaining()) return std::nullopt;
    // The same limits as buildTileBitstream, in the same order.
    if (cap < 4 || size > cap - 4 || unitLength > cap - size - 4) return std::nullopt;
    if (piece && !piece(kStartCode, sizeof kStartCode)) return std::nullopt;
    if (!c.pass(unitLength, piece)) return std::nullopt;
    size += 4 + unitLength;
  }
  return size;
}

std::optional<uint64_t> TileBitstreamSizes::sizeOf(const HevcConfig& config,
                                                   std::span<const std::span<const uint8_t>> payload) {
  // The size depends on the parameter sets only through their length, so their bytes stay out of
  // the key. Payload pieces are known by address and length, so the bytes behind them must not
  // change while the answers are kept.
  Key key{{}, config.nalLengthSize, config.parameterSets.size()};
  key.pieces.reserve(payload.size());
  for (const auto& piece : payload) key.pieces.push_back({piece.data(), piece.size()});
  auto found = known_.find(key);
  if (found != known_.end()) return found->second;
  auto size = walkTileBitstream(config, payload, kTileBitstreamCap);
  // Failures are stored too, so a bad payload is walked once.
  known_.emplace(std::move(key), size);
  return size;
}

}  // namespace z8::hif
