/*
 * Turns the byte streams of two packet writers into the same TileStream form. Each parser checks
 * the magic, reads the header, copies its fields, runs the shared layout checks and then its own,
 * and reads the tile records last. The tiles point into the caller's bytes instead of copying
 * them, so those bytes must outlive the result. The first rule that fails ends the parse with a
 * protocol error that names the writer.
 */
#include "z8/road/tile_stream.h"

#include "z8/bytes.h"
#include "z8/wire/hif_packets.h"
#include "z8/wire/sdr_packets.h"
#include "z8/hif/cicp.h"

namespace z8::road {
namespace {

using wire::kMaxTiles;

constexpr char kHifWriter[] = "preflight --packets";
constexpr char kSdrWriter[] = "z8_sdr_pack";

Failure broken(const char* writer, const std::string& why) {
  return {ExitStatus::protocolError, std::string(writer) + " wrote a broken stream: " + why + "."};
}

// The grid must cover the image with its last column and row at least partly used.
bool gridCovers(uint32_t size, uint32_t tile, uint32_t count) {
  // A width of 53 with tiles of 32 needs exactly 2 columns, as 32 < 53 <= 64; a width of 32 would
  // leave the second column empty. The zero tests come first because count - 1 would wrap, and the
  // products are 64-bit so that large header values cannot wrap either.
  return tile != 0 && count != 0 && uint64_t(count - 1) * tile < size && uint64_t(count) * tile >= size;
}

std::string checkLayout(const TileStream& s, uint32_t maxSide, uint64_t maxPixels) {
  if (s.width == 0 || s.height == 0 || s.width > maxSide || s.height > maxSide ||
      uint64_t(s.width) * s.height > maxPixels)
    return "image size out of range";
  // This bound also lets later code multiply cols by rows in 32 bits and reserve one entry per
  // tile.
  if (s.cols == 0 || s.rows == 0 || uint64_t(s.cols) * s.rows > kMaxTiles) return "grid size out of range";
  if (!gridCovers(s.width, s.tileWidth, s.cols) || !gridCovers(s.height, s.tileHeight, s.rows))
    return "tile grid does not cover the image";
  if (uint64_t(s.tileWidth) * s.tileHeight > wire::kMaxTilePixels) return "tile size out of range";
  if (s.chromaFormat != 1 && s.chromaFormat != 2) return "chroma format not 4:2:0 or 4:2:2";
  if (s.fullRange > 1) return "full-range flag not 0 or 1";
  if (s.rotation > 3) return "rotation not 0 to 3";
  return {};
}

// Tile records: [id,] length, bytes; exactly `count` of them and nothing after.
std::string readRecords(ByteCursor& cursor, const uint8_t* base, uint32_t count, bool withIds,
                        std::vector<TileBitstream>& tiles) {
  // The count has been checked against the grid limit by now, so a header cannot ask for a huge
  // reservation.
  tiles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TileBitstream t;
    if (withIds) t.itemId = cursor.u32();
    uint32_t length = cursor.u32();
    // One test covers both the id and the length, before the length is used.
    if (!cursor.ok()) return "stream ends inside tile record " + std::to_string(i + 1);
    if (length == 0 || length > wire::kMaxTileBitstreamBytes)
      return "tile record " + std::to_string(i + 1) + " has a bad length";
    // The position is taken before skip moves past the tile's bytes. It counts from the start of
    // the stream, magic included, which is why it is added to the stream's base.
    uint64_t at = cursor.position();
    if (!cursor.skip(length)) return "stream ends inside tile record " + std::to_string(i + 1);
    t.bytes = {base + at, length};
    tiles.push_back(t);
  }
  if (cursor.remaining() != 0) return "bytes after the last tile record";
  return {};
}

}  // namespace

Outcome<TileStream> parseHifStream(std::span<const uint8_t> bytes) {
  if (!wire::startsWith(bytes, wire::kHifMagic)) return broken(kHifWriter, "stream does not start with Z8HIFPK2");
  ByteCursor c(bytes.data(), wire::kMagicBytes, bytes.size());
  wire::HifPacketHeader h;
  if (!wire::readFields(c, wire::kHifHeaderFields, h)) return broken(kHifWriter, "stream header is short");
  TileStream s;
  s.kind = StreamKind::hdr;
  s.hdrLayout = h;
  s.primary = h.primary;
  s.width = h.width;
  s.height = h.height;
  s.cols = h.cols;
  s.rows = h.rows;
  s.tileWidth = h.tileWidth;
  s.tileHeight = h.tileHeight;
  const uint32_t tileCount = h.tiles;
  s.chromaFormat = h.chromaIdc;
  s.profile = h.hevcProfile;
  s.transfer = h.transfer;
  s.fullRange = h.fullRange;
  s.rotation = h.rotation;
  // The matrix and the bit depth are fixed here rather than taken from the header.
  s.matrix = hif::cicp::kMatrixBt2020;
  s.bitDepth = 10;
  // The side limit passed here is the largest 32-bit value, so only the pixel count bounds the
  // image.
  if (std::string e = checkLayout(s, 0xFFFFFFFFu, wire::kMaxImagePixels); !e.empty()) return broken(kHifWriter, e);
  // The header states the tile count as well as the grid, and the two must agree before the count
  // drives the record loop.
  if (uint64_t(s.cols) * s.rows != tileCount) return broken(kHifWriter, "tile count differs from columns times rows");
  // Both sides must be even here even for a single tile, which is stricter than the rule for SDR
  // streams.
  if (s.tileWidth > wire::kHifMaxTileSide || s.tileHeight > wire::kHifMaxTileSide || s.tileWidth % 2 ||
      s.tileHeight % 2)
    return broken(kHifWriter, "tile size out of range");
  if (!((s.profile == 2 && s.chromaFormat == 1) || (s.profile == 4 && s.chromaFormat == 2)))
    return broken(kHifWriter, "profile and chroma format are not Main 10 4:2:0 or range extensions 4:2:2");
  if (s.transfer != 16 && s.transfer != 18) return broken(kHifWriter, "transfer not PQ or HLG");
  if (std::string e = readRecords(c, bytes.data(), tileCount, true, s.tiles); !e.empty()) return broken(kHifWriter, e);
  return s;
}

Outcome<TileStream> parseSdrStream(std::span<const uint8_t> bytes) {
  if (!wire::startsWith(bytes, wire::kSdrMagic)) return broken(kSdrWriter, "stream does not start with Z8SDRPK2");
  ByteCursor c(bytes.data(), wire::kMagicBytes, bytes.size());
  wire::SdrPacketHeader h;
  if (!wire::readFields(c, wire::kSdrHeaderFields, h)) return broken(kSdrWriter, "stream header is short");
  TileStream s;
  s.kind = StreamKind::sdr;
  s.width = h.imageWidth;
  s.height = h.imageHeight;
  s.tileWidth = h.tileWidth;
  s.tileHeight = h.tileHeight;
  s.cols = h.columns;
  s.rows = h.rows;
  s.transfer = h.transferCharacteristics;
  s.fullRange = h.fullRange;
  s.rotation = h.rotation;
  s.chromaFormat = h.chromaFormatIdc;
  s.bitDepth = h.bitDepth;
  s.matrix = h.matrixCoefficients;
  if (std::string e = checkLayout(s, wire::kSdrMaxImageSide, wire::kMaxImagePixels); !e.empty())
    return broken(kSdrWriter, e);
  if (s.transfer != 1 && s.transfer != 13) return broken(kSdrWriter, "transfer not BT.709 or sRGB");
  if (s.bitDepth != 8 && s.bitDepth != 10) return broken(kSdrWriter, "bit depth not 8 or 10");
  if (s.matrix != hif::cicp::kMatrixBt709 && s.matrix != hif::cicp::kMatrixBt601)
    return broken(kSdrWriter, "matrix not BT.709 or BT.601");
  // Tiles are placed at chroma sample offsets; an odd tile width or 4:2:0 height would split one.
  if ((s.cols > 1 && s.tileWidth % 2) || (s.rows > 1 && s.chromaFormat == 1 && s.tileHeight % 2))
    return broken(kSdrWriter, "odd tile size splits chroma samples between tiles");
  // The expected number of records comes from the grid alone, and SDR records carry no id, so
  // itemId keeps its default.
  if (std::string e = readRecords(c, bytes.data(), s.cols * s.rows, false, s.tiles); !e.empty())
    return broken(kSdrWriter, e);
  return s;
}

}  // namespace z8::road
