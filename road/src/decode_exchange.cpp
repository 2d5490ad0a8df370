/*
 * Turns a tile stream into the request z8_hevc_decode reads, and its reply into pointers to each
 * tile's planes. The host asks decodeObstacle first, then builds the request and computes the
 * reply's exact size from the same stream. parseDecodeReply needs that stream again, because
 * records are matched to tiles by position alone. The planes it returns point into the reply
 * bytes, so that buffer must outlive them.
 */
#include "z8/road/decode_exchange.h"

#include <cstring>

#include "z8/bytes.h"
#include "z8/wire/decode_request.h"
#include "z8/wire/yuv_frame.h"

namespace z8::road {
namespace {

using wire::kMagicBytes;
// Decoded tiles are held whole before assembly. A real image's tiles overhang it by less than
// a tile each way, so even 64,000,000 pixels in 4:2:2 stay under this; a grid of tall tiles
// over a one-pixel-high image would not.
constexpr uint64_t kMaxReplyBytes = uint64_t(1) << 30;

// The tiles' decoded planes, as the decoder lays them out.
wire::PlaneLayout layoutOf(const TileStream& s) {
  return wire::planeLayout(s.tileWidth, s.tileHeight, s.chromaFormat == 1 ? wire::kChroma420 : wire::kChroma422);
}

// An SDR stream carries no profile of its own, so the chroma format decides: 4:2:0 expects 2,
// 4:2:2 expects 4.
uint32_t expectedProfile(const TileStream& s) {
  if (s.kind == StreamKind::hdr) return s.profile;
  return s.chromaFormat == 1 ? 2 : 4;
}

// `bytes` must be non-null and hold at least kMagicBytes, so callers test the cursor's result
// first.
bool isMagic(const uint8_t* bytes, const wire::Magic& magic) {
  return std::memcmp(bytes, magic.data(), kMagicBytes) == 0;
}

}  // namespace

// The answers are clauses without a capital or full stop, because the caller sets them inside its
// own sentence.
std::string decodeObstacle(const TileStream& s) {
  if (s.bitDepth != 10)
    return "it is an " + std::to_string(s.bitDepth) + "-bit image and z8_hevc_decode decodes only 10-bit pictures";
  // Both limits are needed: an 8192x8192 tile passes the side test but has 67,108,864 pixels. The
  // product is taken in 64 bits so that it cannot wrap.
  if (s.tileWidth > wire::kRequestMaxSide || s.tileHeight > wire::kRequestMaxSide ||
      uint64_t(s.tileWidth) * s.tileHeight > wire::kRequestMaxPixels)
    return "its tiles are larger than z8_hevc_decode takes (8192 a side, 16,000,000 pixels)";
  if (s.tiles.size() > wire::kRequestMaxRecords) return "it has more tiles than one decode run takes (256)";
  for (const auto& t : s.tiles)
    if (t.bytes.size() < wire::kRequestMinPayload) return "a tile bitstream is shorter than any coded picture";
  // Comes after the side and count checks, which bound the product. For example, 4000x4000 tiles
  // in 4:2:2 take 64,000,000 bytes each, so 16 fit and 17 do not.
  if (expectedReplySize(s) > kMaxReplyBytes)
    return "its tiles hold more than 1 GiB of decoded samples, far more than the image shows";
  return {};
}

std::vector<uint8_t> buildDecodeRequest(const TileStream& s) {
  // Starts with the end marker's bytes, which follow the last record.
  size_t total = kMagicBytes;
  for (const auto& t : s.tiles) total += wire::kRequestHeaderBytes + t.bytes.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  for (const auto& t : s.tiles) {
    wire::appendRequestRecord(out, wire::kRequestRecordMagic, {s.tileWidth, s.tileHeight, uint32_t(t.bytes.size())});
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  }
  wire::appendMagic(out, wire::kRequestEndMarker);
  return out;
}

namespace {

Failure broken(const std::string& why) {
  return {ExitStatus::protocolError, "z8_hevc_decode wrote a broken reply: " + why + "."};
}

}  // namespace

uint64_t expectedReplySize(const TileStream& s) {
  // The frame header size has to include the magic, as the total is exact. A 512x512 tile in 4:2:0
  // adds 786,432 sample bytes to its header; the end marker counts once.
  return s.tiles.size() * (wire::kFrameHeaderSize + uint64_t(layoutOf(s).sampleBytes)) + kMagicBytes;
}

Outcome<DecodeReply> parseDecodeReply(std::span<const uint8_t> bytes, const TileStream& s, size_t firstRecord) {
  DecodeReply reply;
  ByteCursor c(bytes.data(), 0, bytes.size());
  const uint32_t chroma = s.chromaFormat == 1 ? wire::kChroma420 : wire::kChroma422;
  const wire::PlaneLayout layout = layoutOf(s);
  reply.tiles.reserve(s.tiles.size());
  for (size_t i = 0; i < s.tiles.size(); ++i) {
    std::string which = "record " + std::to_string(firstRecord + i + 1);
    const uint8_t* magic = c.take(kMagicBytes);
    if (!magic) return broken("reply ends before " + which);
    if (!isMagic(magic, wire::kFrameMagic)) return broken(which + " does not start with Z8YUV001");
    wire::FrameHeader h;
    if (!wire::readFields(c, wire::kFrameFields, h)) return broken("reply ends inside the header of " + which);
    DecodedTile t;
    t.range = h.colorRange;
    t.matrix = h.colorSpace;
    t.primaries = h.colorPrimaries;
    t.transfer = h.colorTrc;
    t.chromaLocation = h.chromaLocation;
    std::string wrong;
    // Only the first mismatch is reported. The sample count must match before the planes are
    // located, since their offsets come from the requested layout and not from the record.
    if (h.width != s.tileWidth || h.height != s.tileHeight)
      wrong = which + " has another size than requested";
    else if (h.chroma != chroma)
      wrong = which + " has another chroma format than the stream";
    else if (h.profile != expectedProfile(s))
      wrong = which + " has another HEVC profile than the stream";
    else if (t.range > 2)
      wrong = which + " has an unknown colour range";
    else if (t.chromaLocation > 6)
      wrong = which + " has an unknown chroma sample location";
    else if (h.pictType != 1)
      wrong = which + " is not an intra picture";
    else if (h.sampleBytes != layout.sampleBytes)
      wrong = which + " has the wrong sample byte count";
    if (!wrong.empty()) return broken(wrong);
    const uint8_t* planes = c.take(h.sampleBytes);
    if (!planes) return broken("reply ends inside the samples of " + which);
    t.y = planes;
    t.cb = planes + layout.lumaBytes();
    t.cr = planes + layout.lumaBytes() + layout.chromaBytes();
    reply.tiles.push_back(t);
  }
  const uint8_t* end = c.take(kMagicBytes);
  if (!end || !isMagic(end, wire::kRequestEndMarker)) return broken("reply does not end with the Z8END002 marker");
  // The reply must end here, so a surplus record or a second marker fails too.
  if (c.remaining() != 0) return broken("bytes after the Z8END002 marker");
  return reply;
}

}  // namespace z8::road
