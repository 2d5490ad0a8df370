/*
 * Runs both stream parsers on streams encoded by the shared sample helpers, checking the values
 * that come out and the refusal of altered streams. Each refusal row starts from a fresh valid
 * header and four tiles, so one row's change cannot reach the next. The messages are compared only
 * up to the writer's name, so a row shows that its stream is refused but not which rule refused
 * it.
 */
#include "z8/road/tile_stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "sample_streams.h"

namespace z8::road {
namespace {

using testing::Bytes;
using testing::fakeBitstream;

// The second tile is longer than the others, so a mix-up in record order would show in its size.
std::vector<Bytes> fourTiles() { return {fakeBitstream(1), fakeBitstream(2, 20), fakeBitstream(3), fakeBitstream(4)}; }

TEST(HifStream, ReadsHeaderAndTilesInStreamOrder) {
  wire::HifPacketHeader h = testing::hifHeader();
  // These differ from the sample header's values, so a field read from the wrong place would show.
  h.transfer = 18, h.fullRange = 1, h.rotation = 3;
  Bytes bytes = testing::hifStream(h, fourTiles(), 40);
  Outcome<TileStream> p = parseHifStream(bytes);
  ASSERT_TRUE(p.ok()) << p.failure().message;
  const TileStream& s = p.value();
  EXPECT_EQ(s.kind, StreamKind::hdr);
  EXPECT_EQ(s.width, 53u);
  EXPECT_EQ(s.height, 37u);
  EXPECT_EQ(s.cols, 2u);
  EXPECT_EQ(s.tileWidth, 32u);
  EXPECT_EQ(s.tileHeight, 24u);
  EXPECT_EQ(s.transfer, 18u);
  EXPECT_EQ(s.fullRange, 1u);
  EXPECT_EQ(s.rotation, 3u);
  // The matrix and bit depth are not set through the header above; the parser supplies them for
  // this kind of stream.
  EXPECT_EQ(s.matrix, 9u);
  EXPECT_EQ(s.bitDepth, 10u);
  ASSERT_EQ(s.tiles.size(), 4u);
  EXPECT_EQ(s.tiles[0].itemId, 40u);
  EXPECT_EQ(s.tiles[3].itemId, 43u);
  EXPECT_EQ(s.tiles[1].bytes.size(), 20u);
  // Byte 5 lies past the four start-code bytes, so it holds the tile's fill value.
  EXPECT_EQ(s.tiles[1].bytes[5], 2);
  // The tile must point into the input itself: 60 bytes of magic and header, the first record's
  // 8-byte head and 12 bytes, then the second record's head, which gives offset 88.
  EXPECT_EQ(s.tiles[1].bytes.data(), bytes.data() + 60 + 8 + 12 + 8);
}

TEST(HifStream, RefusesHeadersAndRecordsItsWriterCannotProduce) {
  using Edit = std::function<void(wire::HifPacketHeader&, std::vector<Bytes>&)>;
  using ByteEdit = std::function<void(Bytes&)>;
  // edit changes the header and tiles before encoding, and bytes changes the encoded stream. Rows
  // adjust related values to single out one rule: the odd tile width of 31 comes with an image
  // width of 50, which two columns still cover, and the wrong tile count of 3 comes with only
  // three records.
  struct Row {
    const char* label;
    Edit edit;
    ByteEdit bytes;
  } rows[] = {
      {"wrong magic", {}, [](Bytes& b) { b[7] = '1'; }},
      {"short header", {}, [](Bytes& b) { b.resize(40); }},
      {"tile count not cols x rows", [](auto& h, auto& t) { h.tiles = 3, t.pop_back(); }, {}},
      {"grid leaves last column empty", [](auto& h, auto&) { h.width = 32; }, {}},
      {"grid does not reach the edge", [](auto& h, auto&) { h.height = 49; }, {}},
      {"odd tile width", [](auto& h, auto&) { h.tileWidth = 31, h.width = 50; }, {}},
      {"main 10 with 4:2:2", [](auto& h, auto&) { h.chromaIdc = 2; }, {}},
      {"transfer SDR", [](auto& h, auto&) { h.transfer = 1; }, {}},
      {"range flag 2", [](auto& h, auto&) { h.fullRange = 2; }, {}},
      {"rotation 4", [](auto& h, auto&) { h.rotation = 4; }, {}},
      {"zero-length tile", [](auto&, auto& t) { t[2].clear(); }, {}},
      {"record cut short", {}, [](Bytes& b) { b.pop_back(); }},
      {"trailing byte", {}, [](Bytes& b) { b.push_back(0); }},
      {"257 tiles",
       [](auto& h, auto& t) {
         // The width, grid and tile count all agree with one another here, which leaves the limit
         // on grid size to refuse the stream.
         h.cols = 257, h.rows = 1, h.tiles = 257, h.width = 257 * 32, h.height = 24;
         t.assign(257, fakeBitstream(1));
       },
       {}},
  };
  for (const auto& row : rows) {
    wire::HifPacketHeader h = testing::hifHeader();
    std::vector<Bytes> tiles = fourTiles();
    if (row.edit) row.edit(h, tiles);
    Bytes bytes = testing::hifStream(h, tiles);
    if (row.bytes) row.bytes(bytes);
    Outcome<TileStream> p = parseHifStream(bytes);
    ASSERT_FALSE(p.ok()) << row.label;
    EXPECT_EQ(p.failure().status, ExitStatus::protocolError) << row.label;
    EXPECT_EQ(p.failure().message.rfind("preflight --packets wrote a broken stream: ", 0), 0u) << row.label;
  }
}

TEST(SdrStream, ReadsHeaderWordsInTheirOwnOrder) {
  wire::SdrPacketHeader h = testing::sdrHeader();
  // Two tiles of 512 cover both sides, as 512 < 600 and 1000 <= 1024.
  h.imageWidth = 1000, h.imageHeight = 600, h.tileWidth = 512, h.tileHeight = 512, h.columns = 2, h.rows = 2;
  h.transferCharacteristics = 13, h.fullRange = 1, h.rotation = 1, h.chromaFormatIdc = 2, h.bitDepth = 8,
  h.matrixCoefficients = 5;
  // The encoded stream is a temporary that is gone after this statement, so the checks below may
  // read the tiles' sizes but not their bytes.
  Outcome<TileStream> p = parseSdrStream(testing::sdrStream(h, fourTiles()));
  ASSERT_TRUE(p.ok()) << p.failure().message;
  const TileStream& s = p.value();
  EXPECT_EQ(s.kind, StreamKind::sdr);
  EXPECT_EQ(s.width, 1000u);
  EXPECT_EQ(s.height, 600u);
  EXPECT_EQ(s.tileWidth, 512u);
  EXPECT_EQ(s.cols, 2u);
  EXPECT_EQ(s.transfer, 13u);
  EXPECT_EQ(s.fullRange, 1u);
  EXPECT_EQ(s.rotation, 1u);
  EXPECT_EQ(s.chromaFormat, 2u);
  EXPECT_EQ(s.bitDepth, 8u);
  EXPECT_EQ(s.matrix, 5u);
  ASSERT_EQ(s.tiles.size(), 4u);
  EXPECT_EQ(s.tiles[1].bytes.size(), 20u);
}

TEST(SdrStream, RefusesHeadersAndRecordsItsWriterCannotProduce) {
  // The SDR header has no tile count, so a missing record is noticed when the stream ends before
  // the grid's fourth tile. The image 16385 wide uses tiles of 8193 so that two columns still
  // cover it, and the side limit is checked before the rule on odd widths.
  struct Row {
    const char* label;
    std::function<void(wire::SdrPacketHeader&, std::vector<Bytes>&)> edit;
    bool trailing = false;
  } rows[] = {
      {"one record missing", [](auto&, auto& t) { t.pop_back(); }},
      {"trailing byte", [](auto&, auto&) {}, true},
      {"matrix 9", [](auto& h, auto&) { h.matrixCoefficients = 9; }},
      {"transfer PQ", [](auto& h, auto&) { h.transferCharacteristics = 16; }},
      {"bit depth 12", [](auto& h, auto&) { h.bitDepth = 12; }},
      {"image wider than 16384", [](auto& h, auto&) { h.imageWidth = 16385, h.tileWidth = 8193; }},
      {"odd tile width with two columns", [](auto& h, auto&) { h.tileWidth = 511, h.imageWidth = 1000; }},
      {"odd 4:2:0 tile height with two rows", [](auto& h, auto&) { h.tileHeight = 511, h.imageHeight = 600; }},
  };
  for (const auto& row : rows) {
    wire::SdrPacketHeader h = testing::sdrHeader();
    // The rules on odd tile sizes apply only where a neighbour follows, so the base grid has two
    // columns and two rows.
    h.imageWidth = 1000, h.imageHeight = 600, h.tileWidth = 512, h.tileHeight = 512, h.columns = 2, h.rows = 2;
    std::vector<Bytes> tiles = fourTiles();
    row.edit(h, tiles);
    Bytes bytes = testing::sdrStream(h, tiles);
    if (row.trailing) bytes.push_back(0);
    Outcome<TileStream> p = parseSdrStream(bytes);
    ASSERT_FALSE(p.ok()) << row.label;
    EXPECT_EQ(p.failure().message.rfind("z8_sdr_pack wrote a broken stream: ", 0), 0u) << row.label;
  }
  wire::SdrPacketHeader odd = testing::sdrHeader();
  odd.imageWidth = 1000, odd.imageHeight = 600, odd.tileWidth = 512, odd.tileHeight = 301, odd.columns = 2,
  odd.rows = 2;
  // Two rows of 301 cover a height of 602 exactly. 4:2:2 keeps a chroma row for every luma row, so
  // an odd tile height splits none and the stream is accepted.
  odd.chromaFormatIdc = 2, odd.imageHeight = 602;
  EXPECT_TRUE(parseSdrStream(testing::sdrStream(odd, fourTiles())).ok()) << "odd 4:2:2 tile height is whole";
}

}  // namespace
}  // namespace z8::road
