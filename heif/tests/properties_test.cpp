// The property readers on the builder's properties and on malformed contents.
#include "z8/hif/properties.h"

#include <gtest/gtest.h>

#include <functional>

#include "z8/testing/heif_builder.h"

namespace z8::hif {
namespace {

using z8::testing::Bytes;
using z8::testing::ByteWriter;

// The content of a property box the builder made: everything after the 8-byte header.
Bytes contentOf(const Bytes& box) { return Bytes(box.begin() + 8, box.end()); }
ByteSpan spanOf(const Bytes& b) { return {b.data(), b.size()}; }

TEST(PropertyReaders, ReadTheBuildersProperties) {
  Bytes nclxContent = contentOf(z8::testing::colrNclx(9, 16, 10, true));
  auto nclx = parseNclx(spanOf(nclxContent));
  ASSERT_TRUE(nclx);
  EXPECT_EQ(nclx->colourPrimaries, 9);
  EXPECT_EQ(nclx->transferCharacteristics, 16);
  EXPECT_EQ(nclx->matrixCoefficients, 10);
  EXPECT_EQ(nclx->fullRange, 1);

  Bytes ispeContent = contentOf(z8::testing::ispe(4000, 70000));
  auto extents = parseIspe(spanOf(ispeContent));
  ASSERT_TRUE(extents);
  EXPECT_EQ(extents->width, 4000u);
  EXPECT_EQ(extents->height, 70000u);
  // The programs take the extents whatever the version and flags say.
  Bytes ispeVersion1 = ByteWriter().u8(1).u24(0xFFFFFF).u32(64).u32(48).bytes();
  extents = parseIspe(spanOf(ispeVersion1));
  ASSERT_TRUE(extents);
  EXPECT_EQ(extents->width, 64u);
  EXPECT_EQ(extents->height, 48u);

  Bytes irotContent = contentOf(z8::testing::irot(3));
  EXPECT_EQ(parseIrot(spanOf(irotContent)), std::optional<uint8_t>(3));
  Bytes imirContent = contentOf(z8::testing::imir(1));
  EXPECT_EQ(parseImir(spanOf(imirContent)), std::optional<uint8_t>(1));

  Bytes pixiContent = contentOf(z8::testing::pixi({10, 10, 8}));
  auto pixi = parsePixi(spanOf(pixiContent));
  ASSERT_TRUE(pixi);
  EXPECT_EQ(pixi->bitsPerChannel, (std::vector<uint8_t>{10, 10, 8}));

  // Green, blue, red and the white point of Display P3; 1,000 and 0.005 cd/m².
  Bytes mdcvContent =
      contentOf(z8::testing::mdcv({13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450}, 10'000'000, 50));
  auto mdcv = parseMdcv(spanOf(mdcvContent));
  ASSERT_TRUE(mdcv);
  EXPECT_EQ(mdcv->primaries[0].x, 13250);
  EXPECT_EQ(mdcv->primaries[0].y, 34500);
  EXPECT_EQ(mdcv->primaries[2].x, 34000);
  EXPECT_EQ(mdcv->primaries[2].y, 16000);
  EXPECT_EQ(mdcv->whitePoint.x, 15635);
  EXPECT_EQ(mdcv->whitePoint.y, 16450);
  EXPECT_EQ(mdcv->maxLuminance, 10'000'000u);
  EXPECT_EQ(mdcv->minLuminance, 50u);

  for (bool wide : {false, true}) {
    Bytes descriptor = z8::testing::gridDescriptor(2, 3, 1000, 600, wide);
    auto grid = parseGridDescriptor(spanOf(descriptor));
    ASSERT_TRUE(grid) << "wide " << wide;
    EXPECT_EQ(grid->rows, 2u);
    EXPECT_EQ(grid->columns, 3u);
    EXPECT_EQ(grid->outputWidth, 1000u);
    EXPECT_EQ(grid->outputHeight, 600u);
  }
}

TEST(PropertyReaders, RefuseMalformedContents) {
  struct Row {
    const char* label;
    Bytes content;
    std::function<bool(ByteSpan)> parses;
  };
  auto nclx = [](ByteSpan s) { return parseNclx(s).has_value(); };
  auto ispe = [](ByteSpan s) { return parseIspe(s).has_value(); };
  auto irot = [](ByteSpan s) { return parseIrot(s).has_value(); };
  auto imir = [](ByteSpan s) { return parseImir(s).has_value(); };
  auto pixi = [](ByteSpan s) { return parsePixi(s).has_value(); };
  auto grid = [](ByteSpan s) { return parseGridDescriptor(s).has_value(); };
  auto mdcv = [](ByteSpan s) { return parseMdcv(s).has_value(); };
  const Row rows[] = {
      {"nclx of 12 bytes", ByteWriter().code("nclx").u16(9).u16(16).u16(9).u8(0).u8(0).bytes(), nclx},
      {"nclx with a reserved bit", ByteWriter().code("nclx").u16(9).u16(16).u16(9).u8(0x01).bytes(), nclx},
      {"prof colour type", ByteWriter().code("prof").u16(9).u16(16).u16(9).u8(0).bytes(), nclx},
      {"ispe of 11 bytes", ByteWriter().u32(0).u32(64).u24(64).bytes(), ispe},
      {"irot with a reserved bit", Bytes{0x04}, irot},
      {"mdcv of 23 bytes", Bytes(23, 1), mdcv},
      {"mdcv of 25 bytes", Bytes(25, 1), mdcv},
      {"irot of two bytes", Bytes{0, 0}, irot},
      {"imir with a reserved bit", Bytes{0x02}, imir},
      {"pixi with a depth missing", ByteWriter().u32(0).u8(3).u8(8).u8(8).bytes(), pixi},
      {"pixi with a depth too many", ByteWriter().u32(0).u8(1).u8(8).u8(8).bytes(), pixi},
      {"pixi version 1", ByteWriter().u8(1).u24(0).u8(1).u8(8).bytes(), pixi},
      {"grid version 1", ByteWriter().u8(1).u8(0).u8(0).u8(0).u16(64).u16(64).bytes(), grid},
      {"wide grid with 16-bit sizes", ByteWriter().u8(0).u8(1).u8(0).u8(0).u16(64).u16(64).bytes(), grid},
      {"empty grid descriptor", Bytes{}, grid},
  };
  for (const auto& r : rows) EXPECT_FALSE(r.parses(spanOf(r.content))) << r.label;
}

}  // namespace
}  // namespace z8::hif
