#include "z8/road/tile_assembly.h"

#include <gtest/gtest.h>

namespace z8::road {
namespace {

// Tile planes whose every sample names its tile and its place: tile * 1000 + row * 32 + col.
struct FakeTile {
  std::vector<uint8_t> bytes;
  DecodedTile view;
};

FakeTile fakeTile(uint32_t tile, uint32_t w, uint32_t h, uint32_t cw, uint32_t ch) {
  FakeTile t;
  auto plane = [&](uint32_t pw, uint32_t ph, uint32_t offset) {
    for (uint32_t r = 0; r < ph; ++r)
      for (uint32_t c = 0; c < pw; ++c) {
        uint16_t v = uint16_t(offset + tile * 1000 + r * 32 + c);
        t.bytes.push_back(uint8_t(v)), t.bytes.push_back(uint8_t(v >> 8));
      }
  };
  plane(w, h, 0);
  plane(cw, ch, 100);
  plane(cw, ch, 200);
  t.view.y = t.bytes.data();
  t.view.cb = t.view.y + 2 * w * h;
  t.view.cr = t.view.cb + 2 * cw * ch;
  return t;
}

TEST(TileAssembly, PlacesTilesRowByRowAndCropsTheLastColumnAndRow) {
  for (uint32_t chroma : {1u, 2u}) {
    TileStream s;
    s.width = 7, s.height = 5, s.cols = 2, s.rows = 2, s.tileWidth = 4, s.tileHeight = 4, s.chromaFormat = chroma;
    uint32_t tch = chroma == 1 ? 2 : 4;
    std::vector<FakeTile> storage;
    std::vector<DecodedTile> tiles;
    storage.reserve(4);
    for (uint32_t i = 0; i < 4; ++i) storage.push_back(fakeTile(i, 4, 4, 2, tch));
    for (auto& t : storage) tiles.push_back(t.view);
    TiledPlanes planes(s, tiles);
    SCOPED_TRACE(chroma == 1 ? "4:2:0" : "4:2:2");
    // Read the whole picture through the row interface.
    picture::YcbcrImage img = picture::YcbcrImage::blank(planes.width, planes.height, planes.chromaFormat);
    for (uint32_t y = 0; y < img.height; ++y) planes.lumaRow(y, img.y.data() + y * img.width);
    for (uint32_t y = 0; y < img.chromaHeight; ++y)
      planes.chromaRows(y, img.cb.data() + y * img.chromaWidth, img.cr.data() + y * img.chromaWidth);
    ASSERT_EQ(img.width, 7u);
    ASSERT_EQ(img.height, 5u);
    EXPECT_EQ(img.chromaWidth, 4u);
    EXPECT_EQ(img.chromaHeight, chroma == 1 ? 3u : 5u);
    auto luma = [&](uint32_t x, uint32_t y) { return img.y[y * 7 + x]; };
    EXPECT_EQ(luma(0, 0), 0);
    EXPECT_EQ(luma(3, 3), 3 * 32 + 3);
    EXPECT_EQ(luma(4, 0), 1000);               // tile 1 starts at column 4
    EXPECT_EQ(luma(6, 3), 1000 + 3 * 32 + 2);  // its last kept column
    EXPECT_EQ(luma(0, 4), 2000);               // tile 2 starts at row 4, the only kept row
    EXPECT_EQ(luma(6, 4), 3002);
    auto cb = [&](uint32_t x, uint32_t y) { return img.cb[y * img.chromaWidth + x]; };
    EXPECT_EQ(cb(2, 0), 100 + 1000);
    EXPECT_EQ(cb(3, 1), 100 + 1000 + 32 + 1);
    uint32_t lastRow = img.chromaHeight - 1;
    EXPECT_EQ(cb(3, lastRow), 100 + 3000 + 1);
    EXPECT_EQ(img.cr[lastRow * img.chromaWidth], 200 + 2000);
  }
}

// A tile row may be freed once the conversion has passed both its luma rows and its chroma
// rows; the whole picture passed frees every row, the cropped last one too.
TEST(TileAssembly, TellsWhichTileRowsAConversionHasPassed) {
  TileStream s;
  s.width = 7, s.height = 5, s.cols = 2, s.rows = 2, s.tileWidth = 4, s.tileHeight = 4, s.chromaFormat = 1;
  std::vector<FakeTile> storage;
  std::vector<DecodedTile> tiles;
  storage.reserve(4);
  for (uint32_t i = 0; i < 4; ++i) storage.push_back(fakeTile(i, 4, 4, 2, 2));
  for (auto& t : storage) tiles.push_back(t.view);
  TiledPlanes planes(s, tiles);
  planes.passed(5, 3);  // no one listens: nothing happens
  std::vector<uint32_t> heard;
  planes.freeWhenPassed([&](uint32_t rows) { heard.push_back(rows); });
  struct Row {
    uint32_t luma, chroma, tileRows;
  } cases[] = {{3, 1, 0}, {4, 1, 0}, {4, 2, 1}, {5, 2, 1}, {5, 3, 2}};
  for (const Row& c : cases) {
    planes.passed(c.luma, c.chroma);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), c.tileRows) << c.luma << " luma rows, " << c.chroma << " chroma rows";
  }
}

}  // namespace
}  // namespace z8::road
