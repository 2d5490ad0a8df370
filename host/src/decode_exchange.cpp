/*
 * Writes the request for the tile decoder and checks its reply. decodeObstacle names the reason a
 * stream cannot be sent, buildDecodeRequest writes one record per tile, and parseDecodeReply
 * expects one frame per tile in the same order. The size helpers are shared, so the limit check
 * and the parser agree on how many bytes a tile decodes to.
 */
#include "decode_exchange.h"

#include <cstring>

#include "z8/bytes.h"

namespace z8::host {
namespace {

constexpr char kRequestMagic[] = "Z8HEVC02";
constexpr char kEndMarker[] = "Z8END002";
constexpr char kFrameMagic[] = "Z8YUV001";
// Eight bytes of magic and eleven 32-bit fields: 8 + 44.
constexpr uint32_t kFrameHeader = 52;
constexpr uint32_t kMaxSide = 8192;
constexpr uint64_t kMaxPixels = 16'000'000;
constexpr uint32_t kMaxRecords = 256;
// Decoded tiles are held whole before assembly. A real image's tiles overhang it by less than
// a tile each way, so even 64,000,000 pixels in 4:2:2 stay under this; a grid of tall tiles
// over a one-pixel-high image would not.
constexpr uint64_t kMaxReplyBytes = uint64_t(1) << 30;

// Odd sizes round up, so a tile 5 wide has 3 chroma columns.
uint32_t chromaWidth(const TileStream& s) { return (s.tileWidth + 1) / 2; }
uint32_t chromaHeight(const TileStream& s) { return s.chromaFormat == 1 ? (s.tileHeight + 1) / 2 : s.tileHeight; }

// Two bytes per sample, one luma and two chroma planes. A 512 x 512 tile in 4:2:0 takes 2 *
// (262144 + 2 * 65536) = 786432 bytes.
uint64_t sampleBytes(const TileStream& s) {
  return 2 * (uint64_t(s.tileWidth) * s.tileHeight + 2 * uint64_t(chromaWidth(s)) * chromaHeight(s));
}

// An HDR stream must come back with the profile it declared. For the other kinds the profile
// follows from the chroma: 2 (Main 10) covers only 4:2:0, while 4 (range extensions) covers 4:2:2.
uint32_t expectedProfile(const TileStream& s) {
  if (s.kind == StreamKind::hdr) return s.profile;
  return s.chromaFormat == 1 ? 2 : 4;
}

// Copies exactly eight characters, leaving out the string's terminator.
void appendText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + 8); }

}  // namespace

std::string decodeObstacle(const TileStream& s) {
  if (s.bitDepth != 10) return "it is an " + std::to_string(s.bitDepth) + "-bit image and z8_hevc_decode decodes only 10-bit pictures";
  if (s.tileWidth > kMaxSide || s.tileHeight > kMaxSide || uint64_t(s.tileWidth) * s.tileHeight > kMaxPixels)
    return "its tiles are larger than z8_hevc_decode takes (8192 a side, 16,000,000 pixels)";
  if (s.tiles.size() > kMaxRecords) return "it has more tiles than one decode run takes (256)";
  for (const auto& t : s.tiles)
    if (t.bytes.size() < 5) return "a tile bitstream is shorter than any coded picture";
  // Sides and tile count are already bounded here, so the product cannot overflow. Tiles of 4000 x
  // 4000 in 4:2:2 take 64,000,000 sample bytes each: 16 of them pass, 17 do not.
  if (expectedReplySize(s) > kMaxReplyBytes)
    return "its tiles hold more than 1 GiB of decoded samples, far more than the image shows";
  return {};
}

std::vector<uint8_t> buildDecodeRequest(const TileStream& s) {
  size_t total = 8;
  // Each record has 20 bytes ahead of its bitstream: the magic, width, height and length.
  for (const auto& t : s.tiles) total += 20 + t.bytes.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  for (const auto& t : s.tiles) {
    appendText(out, kRequestMagic);
    appendBe32(out, s.tileWidth);
    appendBe32(out, s.tileHeight);
    appendBe32(out, uint32_t(t.bytes.size()));
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  }
  appendText(out, kEndMarker);
  return out;
}

// The exact length of a valid reply, end marker included.
uint64_t expectedReplySize(const TileStream& s) { return s.tiles.size() * (kFrameHeader + sampleBytes(s)) + 8; }

DecodeReply parseDecodeReply(std::span<const uint8_t> bytes, const TileStream& s) {
  DecodeReply reply;
  ByteCursor c(bytes.data(), 0, bytes.size());
  const uint32_t chroma = s.chromaFormat == 1 ? 420 : 422;
  const uint64_t samples = sampleBytes(s);
  const uint64_t lumaBytes = 2 * uint64_t(s.tileWidth) * s.tileHeight;
  const uint64_t chromaBytes = 2 * uint64_t(chromaWidth(s)) * chromaHeight(s);
  reply.tiles.reserve(s.tiles.size());
  for (size_t i = 0; i < s.tiles.size(); ++i) {
    std::string which = "record " + std::to_string(i + 1);
    const uint8_t* magic = c.take(8);
    if (!magic) {
      reply.error = "reply ends before " + which;
      return reply;
    }
    if (std::memcmp(magic, kFrameMagic, 8) != 0) {
      reply.error = which + " does not start with Z8YUV001";
      return reply;
    }
    // Declarators are evaluated left to right, so the fields are read in wire order.
    uint32_t width = c.u32(), height = c.u32(), format = c.u32(), profile = c.u32();
    DecodedTile t;
    t.range = c.u32();
    t.matrix = c.u32();
    t.primaries = c.u32();
    t.transfer = c.u32();
    t.chromaLocation = c.u32();
    uint32_t pictType = c.u32(), count = c.u32();
    // One check covers all the header reads, and it must come before their values are judged.
    if (!c.ok()) {
      reply.error = "reply ends inside the header of " + which;
      return reply;
    }
    if (width != s.tileWidth || height != s.tileHeight) reply.error = which + " has another size than requested";
    else if (format != chroma) reply.error = which + " has another chroma format than the stream";
    else if (profile != expectedProfile(s)) reply.error = which + " has another HEVC profile than the stream";
    else if (t.range > 2) reply.error = which + " has an unknown colour range";
    else if (t.chromaLocation > 6) reply.error = which + " has an unknown chroma sample location";
    else if (pictType != 1) reply.error = which + " is not an intra picture";
    else if (count != samples) reply.error = which + " has the wrong sample byte count";
    if (!reply.error.empty()) return reply;
    // `count` has been matched against the size computed from the request, so the reply cannot
    // choose how much is taken.
    const uint8_t* planes = c.take(count);
    if (!planes) {
      reply.error = "reply ends inside the samples of " + which;
      return reply;
    }
    // The planes lie back to back and point into `bytes`, so that buffer must outlive the returned
    // tiles.
    t.y = planes;
    t.cb = planes + lumaBytes;
    t.cr = planes + lumaBytes + chromaBytes;
    reply.tiles.push_back(t);
  }
  const uint8_t* end = c.take(8);
  if (!end || std::memcmp(end, kEndMarker, 8) != 0) {
    reply.error = "reply does not end with the Z8END002 marker";
    return reply;
  }
  // Extra data fails the whole reply. On an error `tiles` may already hold earlier records, so
  // callers must go by `ok`, which is set only after this check.
  if (c.remaining() != 0) {
    reply.error = "bytes after the Z8END002 marker";
    return reply;
  }
  reply.ok = true;
  return reply;
}

}  // namespace z8::host
