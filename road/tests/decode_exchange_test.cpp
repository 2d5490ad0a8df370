/*
 * Checks the request sent to the HEVC tile decoder and the reading of its reply. twoTiles gets its
 * stream from the real parser and leaves the bytes in the caller's storage, because the tiles
 * point into them. frameRecord writes reply records from Fields, and the refusal test puts a good
 * record before an altered one or damages the joined reply.
 */
#include "z8/road/decode_exchange.h"

#include <gtest/gtest.h>

#include <functional>

#include "sample_streams.h"

namespace z8::road {
namespace {

using testing::Bytes;

// The defaults describe a reply record that is accepted for one 6 x 3 tile of twoTiles. A count of
// 0 stands for the true number of sample bytes, so a test sets it only to make the record lie.
struct Fields {
  uint32_t width = 6, height = 3, format = 420, profile = 2, range = 1, matrix = 9, primaries = 9, transfer = 16,
           location = 0, pictType = 1, count = 0;
};

// One Z8YUV001 record; sample n of the record is the value n, little-endian.
Bytes frameRecord(const Fields& f, size_t sampleBytes) {
  Bytes b;
  testing::text(b, "Z8YUV001");
  // Eleven big-endian words follow the 8-byte magic, so samples start at byte 8 + 44 = 52, the
  // offset the tests below use.
  for (uint32_t v : {f.width, f.height, f.format, f.profile, f.range, f.matrix, f.primaries, f.transfer, f.location,
                     f.pictType, f.count ? f.count : uint32_t(sampleBytes)})
    appendBe32(b, v);
  for (size_t i = 0; i < sampleBytes / 2; ++i) b.push_back(uint8_t(i)), b.push_back(uint8_t(i >> 8));
  return b;
}

// A 2 x 1 grid of 6 x 3 tiles over 11 x 3, 4:2:0: chroma 3 x 2, 2 * (18 + 2 * 6) = 60 sample bytes.
TileStream twoTiles(Bytes& storage, uint32_t chroma = 1, uint32_t profile = 2) {
  wire::HifPacketHeader h = testing::hifHeader();
  // The tile height is 4 here because the parser refuses odd tile sizes; it is lowered only after
  // parsing.
  h.width = 11, h.height = 3, h.cols = 2, h.rows = 1, h.tileWidth = 6, h.tileHeight = 4, h.tiles = 2;
  h.chromaIdc = chroma, h.hevcProfile = profile;
  storage = testing::hifStream(h, {testing::fakeBitstream(7, 9), testing::fakeBitstream(8, 5)});
  Outcome<TileStream> p = parseHifStream(storage);
  EXPECT_TRUE(p.ok()) << p.failure().message;
  // EXPECT_TRUE does not stop the function, so this keeps a failed parse from being read as a
  // value.
  if (!p.ok()) return {};
  p.value().tileHeight = 3;  // an odd height shows the rounding of 4:2:0 chroma rows
  return p.value();
}

TEST(DecodeRequest, FramesEveryTileWithTheTileSizeAndClosesWithTheEndMarker) {
  Bytes storage;
  TileStream s = twoTiles(storage);
  Bytes expected;
  testing::text(expected, "Z8HEVC02");
  // The words are tile width, tile height and bitstream length. The second tile is also requested
  // at its full width of 6, although the image, 11 wide, shows only 5 of its columns.
  for (uint32_t v : {6u, 3u, 9u}) appendBe32(expected, v);
  Bytes t1 = testing::fakeBitstream(7, 9);
  expected.insert(expected.end(), t1.begin(), t1.end());
  testing::text(expected, "Z8HEVC02");
  for (uint32_t v : {6u, 3u, 5u}) appendBe32(expected, v);
  Bytes t2 = testing::fakeBitstream(8, 5);
  expected.insert(expected.end(), t2.begin(), t2.end());
  testing::text(expected, "Z8END002");
  EXPECT_EQ(buildDecodeRequest(s), expected);
  // Each tile's reply is a 52-byte header and 60 sample bytes, and the end marker adds 8, which
  // makes 232.
  EXPECT_EQ(expectedReplySize(s), 2u * (52 + 60) + 8);
}

TEST(DecodeRequest, NamesWhatTheDecoderCannotTake) {
  Bytes storage;
  TileStream s = twoTiles(storage);
  EXPECT_EQ(decodeObstacle(s), "");
  s.bitDepth = 8;
  EXPECT_NE(decodeObstacle(s).find("8-bit"), std::string::npos);
  s.bitDepth = 10;
  s.tileWidth = 8194;
  EXPECT_NE(decodeObstacle(s).find("8192"), std::string::npos);
}

TEST(DecodeRequest, RefusesTilesWhoseDecodedSamplesWouldDwarfTheImage) {
  Bytes storage;
  TileStream s = twoTiles(storage);
  // The added entries copy the first tile's view, so a large tile count needs no further bitstream
  // bytes.
  s.tiles.resize(256, s.tiles[0]);
  s.chromaFormat = 2;
  // A 16 x 16 grid of 512 x 512 4:2:2 tiles, 8000 x 8000 pixels: 268 MB of samples.
  s.tileWidth = s.tileHeight = 512;
  EXPECT_EQ(decodeObstacle(s), "");
  // 256 tiles of 4000 x 4000 over a one-pixel-high strip: 12 GB for 1,020,001 pixels.
  s.chromaFormat = 1;
  // A side of 4000 is within the 8192 limit, so the refusal has to come from the total: 256 x
  // 16,000,000 luma samples x 1.5 for chroma x 2 bytes is about 12.3 GB.
  s.tileWidth = s.tileHeight = 4000;
  EXPECT_NE(decodeObstacle(s).find("1 GiB"), std::string::npos);
}

TEST(DecodeReply, PointsAtThePlanesOfEveryRecord) {
  Bytes storage;
  TileStream s = twoTiles(storage);
  Fields f;
  // Both values differ from the defaults, so the checks below show that they come from the record.
  f.location = 2, f.range = 2;
  Bytes reply = frameRecord(f, 60);
  Bytes second = frameRecord(f, 60);
  reply.insert(reply.end(), second.begin(), second.end());
  testing::text(reply, "Z8END002");
  Outcome<DecodeReply> parsed = parseDecodeReply(reply, s);
  ASSERT_TRUE(parsed.ok()) << parsed.failure().message;
  const DecodeReply& r = parsed.value();
  ASSERT_EQ(r.tiles.size(), 2u);
  EXPECT_EQ(r.tiles[0].range, 2u);
  EXPECT_EQ(r.tiles[0].chromaLocation, 2u);
  EXPECT_EQ(r.tiles[0].y, reply.data() + 52);
  EXPECT_EQ(r.tiles[0].cb, reply.data() + 52 + 36);       // 6 x 3 luma samples
  EXPECT_EQ(r.tiles[0].cr, reply.data() + 52 + 36 + 12);  // 3 x 2 chroma samples
  // The first record takes 52 + 60 = 112 bytes, and the second one's header lies between that and
  // its luma.
  EXPECT_EQ(r.tiles[1].y, reply.data() + 112 + 52);
}

TEST(DecodeReply, RefusesRecordsThatDoNotAnswerTheRequest) {
  using FieldEdit = std::function<void(Fields&)>;
  // A row either edits the second record's fields or damages the finished reply. The cut at 52 +
  // 112 + 30 bytes falls inside the second record: its samples start at byte 164, and 30 of their
  // 60 bytes remain.
  struct Row {
    const char* label;
    FieldEdit edit;
    std::function<void(Bytes&)> bytes;
    uint32_t chroma = 1, profile = 2;
  } rows[] = {
      {"width off by one", [](Fields& f) { f.width = 5; }, {}},
      {"height off by one", [](Fields& f) { f.height = 4; }, {}},
      {"4:2:2 for a 4:2:0 request", [](Fields& f) { f.format = 422; }, {}},
      {"range extensions for Main 10", [](Fields& f) { f.profile = 4; }, {}},
      {"4:2:0 for a 4:2:2 request", [](Fields& f) { f.format = 420; }, {}, 2, 4},
      {"P picture", [](Fields& f) { f.pictType = 2; }, {}},
      {"range 3", [](Fields& f) { f.range = 3; }, {}},
      {"chroma location 7", [](Fields& f) { f.location = 7; }, {}},
      {"sample count too small", [](Fields& f) { f.count = 58; }, {}},
      {"wrong magic", {}, [](Bytes& b) { b[7] = '2'; }},
      {"no end marker", {}, [](Bytes& b) { b.resize(b.size() - 8); }},
      {"end marker twice", {}, [](Bytes& b) { testing::text(b, "Z8END002"); }},
      {"cut inside samples", {}, [](Bytes& b) { b.resize(52 + 112 + 30); }},
      {"cut inside header", {}, [](Bytes& b) { b.resize(20); }},
  };
  for (const auto& row : rows) {
    Bytes storage;
    TileStream s = twoTiles(storage, row.chroma, row.profile);
    Fields good;
    good.format = row.chroma == 1 ? 420 : 422;
    good.profile = row.profile;
    Fields bad = good;
    if (row.edit) row.edit(bad);
    // In 4:2:2 a 6 x 3 tile keeps all 3 chroma rows, so each chroma plane has 9 samples and the
    // record 72 bytes.
    size_t samples = row.chroma == 1 ? 60 : 2 * (18 + 2 * 9);
    Bytes reply = frameRecord(good, samples);
    Bytes second = frameRecord(bad, samples);
    reply.insert(reply.end(), second.begin(), second.end());
    testing::text(reply, "Z8END002");
    // This runs after the end marker is added, so that a row can remove the marker or repeat it.
    if (row.bytes) row.bytes(reply);
    Outcome<DecodeReply> r = parseDecodeReply(reply, s);
    ASSERT_FALSE(r.ok()) << row.label;
    EXPECT_EQ(r.failure().status, ExitStatus::protocolError) << row.label;
    // Finding the text at position 0 makes this a test of the message's beginning, whatever reason
    // follows.
    EXPECT_EQ(r.failure().message.rfind("z8_hevc_decode wrote a broken reply: ", 0), 0u) << row.label;
  }
}

}  // namespace
}  // namespace z8::road
