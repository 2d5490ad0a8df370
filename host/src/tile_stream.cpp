/*
 * Parses the two packed tile streams, HDR and SDR, into a TileStream, or gives a message saying
 * why the bytes were refused. Each parser matches the magic, reads the header fields in their
 * stored order, checks their values and only then reads the tile records, whose count depends on
 * those checks. The tiles point into the input bytes instead of copying them, so the input must
 * outlive the parsed stream.
 */
#include "tile_stream.h"

#include <cstring>

#include "z8/bytes.h"

namespace z8::host {
namespace {

// Also bounds the reservation in readRecords and keeps columns times rows well within 32 bits.
constexpr uint32_t kMaxTiles = 256;
constexpr uint32_t kMaxBitstream = 33'554'432;

StreamParse fail(std::string why) {
  StreamParse p;
  p.error = std::move(why);
  return p;
}

// The array has nine elements for eight characters and the terminating zero, so a literal of
// another length does not compile. The size is tested first, so memcmp never reads past a short
// input.
bool hasMagic(std::span<const uint8_t> bytes, const char (&magic)[9]) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), magic, 8) == 0;
}

// The grid must cover the image with its last column and row at least partly used.
bool gridCovers(uint32_t size, uint32_t tile, uint32_t count) {
  // For size 1000 and tile 512, a count of 2 passes (512 < 1000, 1024 >= 1000), while 3 fails
  // because its last tile would start at 1024. A zero count is ruled out first, as count - 1 would
  // wrap, and the products are 64-bit so they cannot.
  return tile != 0 && count != 0 && uint64_t(count - 1) * tile < size && uint64_t(count) * tile >= size;
}

// Returns an empty string when the layout is acceptable; the callers give the limits on side and
// area.
std::string checkLayout(const TileStream& s, uint32_t maxSide, uint64_t maxPixels) {
  if (s.width == 0 || s.height == 0 || s.width > maxSide || s.height > maxSide ||
      uint64_t(s.width) * s.height > maxPixels)
    return "image size out of range";
  if (s.cols == 0 || s.rows == 0 || uint64_t(s.cols) * s.rows > kMaxTiles) return "grid size out of range";
  if (!gridCovers(s.width, s.tileWidth, s.cols) || !gridCovers(s.height, s.tileHeight, s.rows))
    return "tile grid does not cover the image";
  if (uint64_t(s.tileWidth) * s.tileHeight > 16'000'000) return "tile size out of range";
  if (s.chromaFormat != 1 && s.chromaFormat != 2) return "chroma format not 4:2:0 or 4:2:2";
  if (s.fullRange > 1) return "full-range flag not 0 or 1";
  if (s.rotation > 3) return "rotation not 0 to 3";
  return {};
}

// Tile records: [id,] length, bytes; exactly `count` of them and nothing after.
std::string readRecords(ByteCursor& cursor, const uint8_t* base, uint32_t count, bool withIds,
                        std::vector<TileBitstream>& tiles) {
  tiles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TileBitstream t;
    if (withIds) t.itemId = cursor.u32();
    uint32_t length = cursor.u32();
    if (!cursor.ok()) return "stream ends inside tile record " + std::to_string(i + 1);
    if (length == 0 || length > kMaxBitstream) return "tile record " + std::to_string(i + 1) + " has a bad length";
    // Taken before the skip, so it marks the first byte of the tile's data. Positions count from
    // the start of the whole stream, magic included, which is why `base` is the start too.
    uint64_t at = cursor.position();
    if (!cursor.skip(length)) return "stream ends inside tile record " + std::to_string(i + 1);
    t.bytes = {base + at, length};
    tiles.push_back(t);
  }
  if (cursor.remaining() != 0) return "bytes after the last tile record";
  return {};
}

}  // namespace

StreamParse parseHifStream(std::span<const uint8_t> bytes) {
  if (!hasMagic(bytes, "Z8HIFPK2")) return fail("stream does not start with Z8HIFPK2");
  ByteCursor c(bytes.data(), 8, bytes.size());
  TileStream s;
  s.kind = StreamKind::hdr;
  s.primary = c.u32();
  s.width = c.u32();
  s.height = c.u32();
  s.cols = c.u32();
  s.rows = c.u32();
  s.tileWidth = c.u32();
  s.tileHeight = c.u32();
  uint32_t tileCount = c.u32();
  s.chromaFormat = c.u32();
  s.profile = c.u32();
  s.transfer = c.u32();
  s.fullRange = c.u32();
  s.rotation = c.u32();
  // One check covers the header reads above, and it must come before any of their values is relied
  // on.
  if (!c.ok()) return fail("stream header is short");
  // The HDR header carries neither field, so both are fixed here; the SDR header stores them.
  s.matrix = 9;
  s.bitDepth = 10;
  // The side limit is the largest 32-bit value, so only the area restricts an HDR image: 8000x8000
  // just fits.
  if (std::string e = checkLayout(s, 0xFFFFFFFFu, 64'000'000); !e.empty()) return fail(e);
  // The header states the tile count separately from the grid, and assembleTiles relies on the two
  // agreeing.
  if (uint64_t(s.cols) * s.rows != tileCount) return fail("tile count differs from columns times rows");
  // Even tile sides keep the halved chroma offsets in assembleTiles exact.
  if (s.tileWidth > 8192 || s.tileHeight > 8192 || s.tileWidth % 2 || s.tileHeight % 2)
    return fail("tile size out of range");
  if (!((s.profile == 2 && s.chromaFormat == 1) || (s.profile == 4 && s.chromaFormat == 2)))
    return fail("profile and chroma format are not Main 10 4:2:0 or range extensions 4:2:2");
  if (s.transfer != 16 && s.transfer != 18) return fail("transfer not PQ or HLG");
  if (std::string e = readRecords(c, bytes.data(), tileCount, true, s.tiles); !e.empty()) return fail(e);
  StreamParse p;
  p.ok = true;
  p.stream = std::move(s);
  return p;
}

StreamParse parseSdrStream(std::span<const uint8_t> bytes) {
  if (!hasMagic(bytes, "Z8SDRPK2")) return fail("stream does not start with Z8SDRPK2");
  ByteCursor c(bytes.data(), 8, bytes.size());
  TileStream s;
  s.kind = StreamKind::sdr;
  // The field order differs from the HDR header: here the tile size comes before the columns and
  // rows.
  s.width = c.u32();
  s.height = c.u32();
  s.tileWidth = c.u32();
  s.tileHeight = c.u32();
  s.cols = c.u32();
  s.rows = c.u32();
  s.transfer = c.u32();
  s.fullRange = c.u32();
  s.rotation = c.u32();
  s.chromaFormat = c.u32();
  s.bitDepth = c.u32();
  s.matrix = c.u32();
  if (!c.ok()) return fail("stream header is short");
  if (std::string e = checkLayout(s, 16'384, 64'000'000); !e.empty()) return fail(e);
  if (s.transfer != 1 && s.transfer != 13) return fail("transfer not BT.709 or sRGB");
  if (s.bitDepth != 8 && s.bitDepth != 10) return fail("bit depth not 8 or 10");
  if (s.matrix != 1 && s.matrix != 5) return fail("matrix not BT.709 or BT.601");
  // Tiles are placed at chroma sample offsets; an odd tile width or 4:2:0 height would split one.
  if ((s.cols > 1 && s.tileWidth % 2) || (s.rows > 1 && s.chromaFormat == 1 && s.tileHeight % 2))
    return fail("odd tile size splits chroma samples between tiles");
  // The 32-bit product cannot overflow, since checkLayout has limited it to 256. These records
  // carry no item id.
  if (std::string e = readRecords(c, bytes.data(), s.cols * s.rows, false, s.tiles); !e.empty()) return fail(e);
  StreamParse p;
  p.ok = true;
  p.stream = std::move(s);
  return p;
}

}  // namespace z8::host
