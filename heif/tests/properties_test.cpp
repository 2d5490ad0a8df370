// The property readers on the builder's properties and on malformed contents.
#include "z8/hif/properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "z8/hif/av1.h"
#include "z8/hif/codes.h"

#include "z8/testing/heif_builder.h"

namespace z8::hif {
namespace {

using z8::testing::Bytes;
using z8::testing::ByteWriter;

// The content of a property box the builder made: everything after the 8-byte header.
Bytes contentOf(const Bytes& box) { return Bytes(box.begin() + 8, box.end()); }
// The span does not own its bytes, so the tests keep each content in a variable for as long as a
// reader's result may point into it.
ByteSpan spanOf(const Bytes& b) { return {b.data(), b.size()}; }

TEST(PropertyReaders, ReadTheBuildersProperties) {
  // The three codes differ from one another, so a reader that swapped two of them would fail. The
  // full-range flag comes back as 1.
  Bytes nclxContent = contentOf(z8::testing::colrNclx(9, 16, 10, true));
  auto nclx = parseNclx(spanOf(nclxContent));
  ASSERT_TRUE(nclx);
  EXPECT_EQ(nclx->colourPrimaries, 9);
  EXPECT_EQ(nclx->transferCharacteristics, 16);
  EXPECT_EQ(nclx->matrixCoefficients, 10);
  EXPECT_EQ(nclx->fullRange, 1);

  // A height of 70000 does not fit in 16 bits, so this also shows that the full 32-bit field is
  // read.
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

  // The last depth differs from the others, so repeating the first one for each channel would not
  // pass.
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
  // Luminance is held in steps of 0.0001 cd/m², so 10,000,000 stands for the 1,000 above and 50
  // for the 0.005.
  EXPECT_EQ(mdcv->maxLuminance, 10'000'000u);
  EXPECT_EQ(mdcv->minLuminance, 50u);

  // These sizes fit both field widths, so the narrow and the wide descriptor must read back the
  // same.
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
    // The readers return different optional types. Reducing each to "did it parse" lets one table
    // hold them.
    std::function<bool(ByteSpan)> parses;
  };
  auto nclx = [](ByteSpan s) { return parseNclx(s).has_value(); };
  auto ispe = [](ByteSpan s) { return parseIspe(s).has_value(); };
  auto irot = [](ByteSpan s) { return parseIrot(s).has_value(); };
  auto imir = [](ByteSpan s) { return parseImir(s).has_value(); };
  auto pixi = [](ByteSpan s) { return parsePixi(s).has_value(); };
  auto grid = [](ByteSpan s) { return parseGridDescriptor(s).has_value(); };
  auto mdcv = [](ByteSpan s) { return parseMdcv(s).has_value(); };
  // Lengths are exact in both directions. An nclx content is 4 + 3 x 2 + 1 = 11 bytes, so 12 is
  // refused; an mdcv is 8 x 2 + 2 x 4 = 24, so 23 and 25 both are. A pixi must carry as many
  // depths as it counts. The wide grid's flag calls for two 32-bit sizes, but four bytes in all
  // follow where eight are needed.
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

TEST(PropertyReaders, ReadTheGeneralRoadsProperties) {
  // text() ends the URN with a zero byte, and the 7 and 9 after it are the subtype. The reader has
  // to split the content at that zero and keep it out of both parts.
  Bytes auxContent = contentOf(z8::testing::fullBox("auxC", 0, 0, ByteWriter().text(kAlphaUrn).u8(7).u8(9).bytes()));
  auto aux = parseAuxC(spanOf(auxContent));
  ASSERT_TRUE(aux);
  EXPECT_EQ(aux->urn, kAlphaUrn);
  EXPECT_EQ(Bytes(aux->subtype.data, aux->subtype.data + aux->subtype.length), (Bytes{7, 9}));
  EXPECT_EQ(auxiliaryKind(aux->urn), AuxiliaryKind::alpha);
  EXPECT_EQ(auxiliaryKind(kHevcAlphaUrn), AuxiliaryKind::alpha);
  EXPECT_EQ(auxiliaryKind(kHevcDepthUrn), AuxiliaryKind::depth);
  // A URN that is not recognised is a valid answer, `other`, and not an error.
  EXPECT_EQ(auxiliaryKind("urn:com:apple:photo:2020:aux:hdrgainmap"), AuxiliaryKind::other);
  // The longest URN the limit admits.
  Bytes longest = contentOf(z8::testing::auxC(std::string(kMaxAuxiliaryUrnBytes, 'u')));
  EXPECT_TRUE(parseAuxC(spanOf(longest)));

  const Bytes profile = {1, 2, 3, 4, 5};
  for (const char* type : {"prof", "rICC"}) {
    Bytes colr = contentOf(z8::testing::colrIcc(type, profile));
    auto icc = parseIccColour(spanOf(colr));
    ASSERT_TRUE(icc) << type;
    // The comparison goes through std::string because comparing two `const char*` would compare
    // addresses and not text.
    EXPECT_EQ(icc->colourType, fourcc(type == std::string("prof") ? "prof" : "rICC"));
    EXPECT_EQ(Bytes(icc->bytes.data, icc->bytes.data + icc->bytes.length), profile);
    EXPECT_EQ(icc->bytes.data, colr.data() + 4);  // in place
  }

  // The second input sits at both ends of the signed 16-bit range, which shows that narrow offsets
  // are sign-extended.
  Bytes overlay = z8::testing::overlayDescriptor({1, 2, 3, 65535}, 300, 200, {{-1, 2}, {-32768, 32767}});
  // The number of inputs is passed in and fixes how many offsets are expected: one offset read for
  // two inputs is refused in the table below.
  auto o = parseOverlayDescriptor(spanOf(overlay), 2);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->fill[0], 1);
  EXPECT_EQ(o->fill[3], 65535);
  EXPECT_EQ(o->outputWidth, 300u);
  EXPECT_EQ(o->outputHeight, 200u);
  ASSERT_EQ(o->offsets.size(), 2u);
  EXPECT_EQ(o->offsets[0].x, -1);
  EXPECT_EQ(o->offsets[0].y, 2);
  EXPECT_EQ(o->offsets[1].x, -32768);
  EXPECT_EQ(o->offsets[1].y, 32767);
  // None of 100000, -100000 and 70000 fits in 16 bits, so each would come back changed if the wide
  // flag were ignored.
  Bytes wide = z8::testing::overlayDescriptor({0, 0, 0, 0}, 100000, 5, {{-100000, 70000}}, true);
  o = parseOverlayDescriptor(spanOf(wide), 1);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->outputWidth, 100000u);
  EXPECT_EQ(o->offsets[0].x, -100000);
  EXPECT_EQ(o->offsets[0].y, 70000);

  struct Av1Row {
    z8::testing::Av1cFields fields;
    uint8_t bitDepth, chroma;
  };
  // Each flag is set by itself, unlike a single subsampling switch, so that a row can ask for
  // columns subsampled and rows not, which is 4:2:2.
  auto fields = [](uint8_t profile, bool high, bool twelve, bool mono, bool sx, bool sy) {
    z8::testing::Av1cFields f;
    f.seqProfile = profile, f.highBitdepth = high, f.twelveBit = twelve, f.monochrome = mono;
    f.subsamplingX = sx, f.subsamplingY = sy, f.configObus = {0x0A, 0x0B, 0x00};
    return f;
  };
  // Depth is 8 with neither flag, 10 with the high one and 12 with both. Chroma is 1 when both
  // directions are subsampled, 2 for columns alone and 3 for neither. The second row sets both
  // directions as well as monochrome and still gives 0, so monochrome has to be tested first.
  const Av1Row av1Rows[] = {
      {fields(0, false, false, false, true, true), 8, 1},
      {fields(0, true, false, true, true, true), 10, 0},
      {fields(1, true, false, false, false, false), 10, 3},
      {fields(2, true, true, false, true, false), 12, 2},
  };
  for (const auto& r : av1Rows) {
    Bytes content = z8::testing::av1CContent(r.fields);
    auto config = parseAv1Config(spanOf(content));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->seqProfile, r.fields.seqProfile);
    EXPECT_EQ(config->bitDepth, r.bitDepth);
    EXPECT_EQ(config->chromaFormatIdc(), r.chroma);
    // The bytes after the fixed four are handed on as they stand, without being parsed here.
    EXPECT_EQ(Bytes(config->configObus.data, config->configObus.data + config->configObus.length), r.fields.configObus);
  }
}

TEST(PropertyReaders, RefuseMalformedGeneralRoadContents) {
  struct Row {
    const char* label;
    Bytes content;
    std::function<bool(ByteSpan)> parses;
  };
  auto aux = [](ByteSpan s) { return parseAuxC(s).has_value(); };
  auto icc = [](ByteSpan s) { return parseIccColour(s).has_value(); };
  auto clap = [](ByteSpan s) { return parseClap(s).has_value(); };
  auto av1 = [](ByteSpan s) { return parseAv1Config(s).has_value(); };
  auto overlayOf = [](uint32_t inputs) {
    // `inputs` is captured by value because the returned lambda outlives the call that made it.
    return [inputs](ByteSpan s) { return parseOverlayDescriptor(s, inputs).has_value(); };
  };
  // Most rows break one rule. In av1C the first byte, 0x81, is the marker bit with version 1, and
  // 0x01 lacks the marker. In the third byte, 0x2C sets twelve bits and both subsampling flags but
  // not high bit depth, and 0x04 sets the row flag alone. A clap is eight 32-bit fields, 32 bytes,
  // so 31 and 33 both fail. The twelve zero bytes of "iovl version 1" are a full fill and size for
  // no inputs, which leaves the version as the fault.
  const Row rows[] = {
      {"auxC version 1", ByteWriter().u8(1).u24(0).text(kAlphaUrn).bytes(), aux},
      {"auxC URN unterminated", ByteWriter().u32(0).text(kAlphaUrn, false).bytes(), aux},
      {"auxC URN empty", ByteWriter().u32(0).u8(0).bytes(), aux},
      {"auxC URN above the limit", ByteWriter().u32(0).text(std::string(kMaxAuxiliaryUrnBytes + 1, 'u')).bytes(), aux},
      {"colr nclx as ICC", contentOf(z8::testing::colrNclx(1, 13, 6, false)), icc},
      {"colr prof without a profile", ByteWriter().code("prof").bytes(), icc},
      {"colr of two bytes", Bytes{'p', 'r'}, icc},
      {"ICC profile above the limit", ByteWriter().code("prof").raw(Bytes(kMaxIccProfileBytes + 1, 0)).bytes(), icc},
      {"clap of 31 bytes", Bytes(31, 1), clap},
      {"clap of 33 bytes", Bytes(33, 1), clap},
      {"clap with a zero width denominator",
       ByteWriter().u32(1).u32(0).u32(1).u32(1).u32(0).u32(1).u32(0).u32(1).bytes(), clap},
      {"av1C without marker", Bytes{0x01, 0, 0, 0}, av1},
      {"av1C of three bytes", Bytes{0x81, 0, 0}, av1},
      {"av1C twelve bits without high bit depth", Bytes{0x81, 0x40, 0x2C, 0}, av1},
      {"av1C rows subsampled, columns not", Bytes{0x81, 0x40, 0x04, 0}, av1},
      {"iovl with an offset missing", z8::testing::overlayDescriptor({0, 0, 0, 0}, 10, 10, {{1, 1}}), overlayOf(2)},
      {"iovl version 1", ByteWriter().u8(1).u8(0).raw(Bytes(12, 0)).bytes(), overlayOf(0)},
      {"iovl of more inputs than an item may name", z8::testing::overlayDescriptor({0, 0, 0, 0}, 10, 10, {}),
       overlayOf(kMaxReferencedIds + 1)},
  };
  for (const auto& r : rows) EXPECT_FALSE(r.parses(spanOf(r.content))) << r.label;
}

}  // namespace
}  // namespace z8::hif
