#include "z8/road/decoded_file.h"

#include <gtest/gtest.h>

#include <random>

#include "z8/colour/colour_conversion.h"

namespace z8::road {
namespace {

constexpr uint32_t kTileWidth = 128, kTileHeight = 64, kCols = 2, kRows = 4;
constexpr size_t kLuma = size_t(2) * kTileWidth * kTileHeight, kChroma = kLuma / 4;
constexpr size_t kGap = 40;  // where a reply holds a record's header

// Decoded tiles in two replies as the decoder's shares give them: tiles 0-2 in the first, which
// ends inside the second tile row, and 3-7 in the second, which spans the other three rows.
std::unique_ptr<DecodedFile> decodedFile() {
  auto file = std::make_unique<DecodedFile>();
  TileStream& s = file->stream;
  s.width = kCols * kTileWidth - 6, s.height = kRows * kTileHeight - 10, s.cols = kCols, s.rows = kRows;
  s.tileWidth = kTileWidth, s.tileHeight = kTileHeight, s.chromaFormat = 1;
  std::mt19937 random(5);
  const size_t shares[] = {3, 5};
  for (size_t tiles : shares) {
    std::vector<uint8_t>& bytes = file->replyBytes.emplace_back(tiles * (kGap + kLuma + 2 * kChroma) + kGap);
    for (size_t i = 0; i < bytes.size(); i += 2) {
      const uint16_t code = uint16_t(64 + random() % 877);
      bytes[i] = uint8_t(code), bytes[i + 1] = uint8_t(code >> 8);
    }
    for (size_t t = 0; t < tiles; ++t) {
      DecodedTile tile;
      tile.y = bytes.data() + kGap + t * (kGap + kLuma + 2 * kChroma);
      tile.cb = tile.y + kLuma;
      tile.cr = tile.cb + kChroma;
      file->reply.tiles.push_back(tile);
    }
    file->replyTilesEnd.push_back(file->reply.tiles.size());
  }
  file->planes = std::make_unique<TiledPlanes>(s, file->reply.tiles);
  return file;
}

// Replies freed or given back page by page behind the conversion must never be read again: the
// picture is the same as from replies held whole, on one thread and on several.
TEST(DecodedFile, RepliesFreedBehindTheConversionLeaveThePictureAsItWas) {
  colour::ConversionOptions options;
  options.weights = colour::lumaWeightsFor(9);
  const auto whole = decodedFile();
  const picture::RgbImage expected = colour::convertToRgb(*whole->planes, options);
  for (unsigned threads : {1u, 3u}) {
    options.threads = threads;
    const auto file = decodedFile();
    file->freeRepliesAsConverted();
    const picture::RgbImage rgb = colour::convertToRgb(*file->planes, options);
    EXPECT_TRUE(rgb.words == expected.words) << threads << " threads";
    for (const auto& reply : file->replyBytes) EXPECT_EQ(reply.capacity(), 0u) << "every reply freed at the end";
  }
}

}  // namespace
}  // namespace z8::road
