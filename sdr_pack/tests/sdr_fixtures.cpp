/*
 * Builds the HEIF files the packetizer tests feed in, together with the answers they must give.
 * Small builders compose upwards: a slice unit becomes a tile, tiles become a single-image or grid
 * file, and matching functions spell out the expected bitstreams and stream. The table functions
 * mostly start from a file that is accepted and change one thing, then pair the bytes with a
 * reject token, or with null and the header words to check. Rows ending in true are also run in a
 * child process. Files are built afresh on each call, so an edit for one row does not reach
 * another table.
 */
#include "sdr_fixtures.h"

namespace z8::sdr_pack::fixtures {

using namespace z8::testing;

namespace {

constexpr uint32_t kW = 64;  // default single-image size
constexpr uint32_t kH = 64;

// Fills the unit with the low byte of the id so that each tile's bytes are its own: id 5 gives
// 0x26 0x01 and then fourteen bytes of 0x05. Ids 256 apart would give equal units.
Bytes sliceUnit(uint32_t id) {
  Bytes unit(16, uint8_t(id));
  unit[0] = 0x26;  // IDR_W_RADL NAL header
  unit[1] = 0x01;
  return unit;
}

// The extra properties follow hvcC and ispe, so they come third and later in the order of
// checking. An empty list yields an image without colr.
Bytes single(std::vector<PropertyRef> extra, const HvccFields& config = sdrConfig()) {
  return sdrImage(kW, kH, std::move(extra), config).build();
}

Bytes nclxBytes(uint16_t p, uint16_t t, uint16_t m, bool full) { return colrNclx(p, t, m, full); }

Bytes grid(const GridLayout& layout) { return sdrGrid(layout).build(); }

GridLayout gridOf(uint32_t rows, uint32_t columns, uint32_t tileWidth, uint32_t tileHeight, uint32_t imageWidth,
                  uint32_t imageHeight) {
  GridLayout s;
  s.rows = rows;
  s.columns = columns;
  s.tileWidth = tileWidth;
  s.tileHeight = tileHeight;
  s.imageWidth = imageWidth;
  s.imageHeight = imageHeight;
  return s;
}

// Item `index` of a grid file (0 is the grid item).
Item& itemAt(HeifFile& f, size_t index) { return f.items.at(index); }

}  // namespace

HvccFields sdrConfig(uint8_t bitDepth, uint8_t chromaFormatIdc) {
  HvccFields s;
  // Picks a profile the packetizer takes for the format. Chroma is tested first, since 4:2:2 needs
  // range extensions whatever the depth: (8, 2) gives 4, (8, 1) gives 1 and (10, 1) gives 2.
  s.profileIdc = chromaFormatIdc == 2 ? 4 : (bitDepth == 8 ? 1 : 2);
  s.chromaFormatIdc = chromaFormatIdc;
  s.bitDepthLuma = bitDepth;
  s.bitDepthChroma = bitDepth;
  return s;
}

PropertyRef nclx(uint16_t primaries, uint16_t transfer, uint16_t matrix, bool fullRange) {
  return {colrNclx(primaries, transfer, matrix, fullRange)};
}

Item sdrTile(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra, const HvccFields& config) {
  Item item = hevcItem(id, width, height, std::move(extra), config);
  // The length prefix must have the width that hvcC announces, or the payload could not be split
  // into units; both come from the same config.
  item.payload = lengthPrefixed({sliceUnit(id)}, config.nalLengthSize);
  return item;
}

HeifFile sdrImage(uint32_t width, uint32_t height, std::vector<PropertyRef> extra, const HvccFields& config) {
  HeifFile f;
  f.primary = 1;
  f.items = {sdrTile(1, width, height, std::move(extra), config)};
  return f;
}

// Item 1 is the grid and tiles follow from id 2, so items[i] has id i + 1, which the tables rely
// on when they alter one tile. Each tile takes two property slots, hvcC and ispe, plus the extra
// ones: a 17 x 16 grid needs at least 544, more than a narrow slot number can reach.
HeifFile sdrGrid(const GridLayout& layout) {
  HeifFile f;
  f.primary = 1;
  f.items = {gridItem(1, layout.rows, layout.columns, layout.imageWidth, layout.imageHeight, layout.gridProperties)};
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < layout.rows * layout.columns; ++i) {
    uint32_t id = 2 + i;
    ids.push_back(id);
    f.items.push_back(sdrTile(id, layout.tileWidth, layout.tileHeight, layout.tileProperties, layout.config));
  }
  f.references = {{"dimg", 1, ids}};
  // Narrow ipma slots hold 7 bits.
  f.ipmaWideSlots = layout.gridProperties.size() + ids.size() * (2 + layout.tileProperties.size()) > 127;
  return f;
}

// The config is ignored: the result is the same 24 bytes for each depth and chroma format, so it
// fits only configs that keep the builder's own parameter sets.
Bytes startCodeParameterSets(const HvccFields&) {
  // The builder's placeholder VPS, SPS and PPS, each behind a start code.
  return {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0, 0, 0, 1, 0x42, 0x01, 0x01, 0x02, 0, 0, 0, 1, 0x44, 0x01, 0xC0, 0xF7};
}

Bytes expectedTileBitstream(uint32_t id, const HvccFields& config) {
  // The stored length prefix is replaced by a 4-byte start code whatever its width, so a tile
  // comes to 24 + 4 + 16 = 44 bytes.
  return concat({startCodeParameterSets(config), Bytes{0, 0, 0, 1}, sliceUnit(id)});
}

std::string rejectLine(const char* token) { return std::string("Z8SDRREJ:") + token + "\n"; }

// The caller passes all twelve header words, which with the 8-byte mark make 56 bytes. Each record
// is a 4-byte length and 44 bytes, so one tile gives 104 bytes and four give 248. Record order is
// the order of tileIds.
Bytes expectedStream(const std::vector<uint32_t>& headerWords, const std::vector<uint32_t>& tileIds) {
  ByteWriter w;
  w.text("Z8SDRPK2", false);
  for (uint32_t word : headerWords) w.u32(word);
  for (uint32_t id : tileIds) {
    Bytes bitstream = expectedTileBitstream(id);
    w.u32(bitstream.size()).raw(bitstream);
  }
  return w.bytes();
}

// Header word 6 carries the transfer, word 7 the full-range flag and word 11 the matrix: nclx(1,
// 13, 5, true) must give 13, 1 and 5.
std::vector<Case> colourCases() {
  GridLayout gridColrOnly;
  GridLayout tilesColrOnly;
  tilesColrOnly.gridProperties = {};
  tilesColrOnly.tileProperties = {nclx()};
  GridLayout conflict;
  conflict.tileProperties = {nclx(1, 1, 1, true)};
  GridLayout noColr;
  noColr.gridProperties = {};
  HeifFile tilesDisagree = sdrGrid(tilesColrOnly);
  // The new colr goes on the end and the old one, third after hvcC and ispe, is then erased. Only
  // item 4 changes, so it says transfer 13 while the other tiles say 1.
  itemAt(tilesDisagree, 3).properties.push_back(nclx(1, 13, 1, false));
  itemAt(tilesDisagree, 3).properties.erase(itemAt(tilesDisagree, 3).properties.begin() + 2);

  // One byte more than the 11 of a proper nclx: 4 for the type, 6 for three codes and 1 for the
  // flag.
  Bytes nclx12 = box("colr", ByteWriter().code("nclx").u16(1).u16(1).u16(1).u8(0).u8(0).bytes());
  // The full-range flag is the top bit; 0x01 sets one of the seven reserved bits below it.
  Bytes reservedBits = box("colr", ByteWriter().code("nclx").u16(1).u16(1).u16(1).u8(0x01).bytes());
  return {
      {"nclx 1/1/1 limited range", single({nclx()}), nullptr, {{6, 1}, {7, 0}, {11, 1}}, true},
      {"nclx 1/13/5 full range", single({nclx(1, 13, 5, true)}), nullptr, {{6, 13}, {7, 1}, {11, 5}}},
      {"nclx 1/13/6", single({nclx(1, 13, 6)}), reason::kColorNotProven, {}, true},
      {"nclx 9/16/9", single({nclx(9, 16, 9)}), reason::kColorNotProven},
      {"nclx 2/1/1", single({nclx(2, 1, 1)}), reason::kColorNotProven},
      {"nclx next to a prof", single({nclx(), {colrIcc("prof")}}), reason::kColrUnsupported, {}, true},
      {"prof next to an nclx", single({{colrIcc("prof")}, nclx()}), reason::kColrUnsupported},
      {"two identical nclx", single({nclx(), nclx()}), reason::kColrUnsupported},
      {"rICC alone", single({{colrIcc("rICC")}}), reason::kColrUnsupported},
      {"nclx of 12 bytes", single({{nclx12}}), reason::kColrUnsupported},
      {"nclx with reserved bits set", single({{reservedBits}}), reason::kColrUnsupported},
      {"essential nclx", single({{nclxBytes(1, 13, 1, false), true}}), nullptr, {{6, 13}}},
      {"grid limited range, tile full range", grid(conflict), reason::kColrConflict, {}, true},
      {"tiles without colr rely on the grid's", grid(gridColrOnly), nullptr, {{6, 1}}},
      {"only the tiles carry colr", grid(tilesColrOnly), nullptr, {{6, 1}}},
      {"tiles disagree on the transfer", tilesDisagree.build(), reason::kColrConflict},
      {"no colr on grid or tiles", grid(noColr), reason::kColorUnknown, {}, true},
      {"single image without colr", single({}), reason::kColorUnknown},
  };
}

std::vector<Case> pixiCases() {
  // The pixi sits on the grid item while the depth comes from the tiles' hvcC, so the check has to
  // span items. Header word 10 carries the depth.
  GridLayout gridPixi8;
  gridPixi8.gridProperties = {nclx(), {pixi({8, 8, 8})}};
  gridPixi8.config = sdrConfig(10);
  GridLayout gridPixi10 = gridPixi8;
  gridPixi10.gridProperties = {nclx(), {pixi({10, 10, 10})}};
  return {
      {"8, 8, 8 on an 8-bit tile", single({nclx(), {pixi({8, 8, 8})}}), nullptr, {{10, 8}}},
      {"10, 10, 10 on a 10-bit tile", single({nclx(), {pixi({10, 10, 10})}}, sdrConfig(10)), nullptr, {{10, 10}}},
      {"two channels", single({nclx(), {pixi({8, 8})}}), reason::kPixi, {}, true},
      {"12 bits", single({nclx(), {pixi({12, 12, 12})}}), reason::kPixi},
      {"8, 8, 10", single({nclx(), {pixi({8, 8, 10})}}), reason::kPixi},
      {"version 1", single({nclx(), {fullBox("pixi", 1, 0, Bytes{3, 8, 8, 8})}}), reason::kPixi},
      {"a second pixi", single({nclx(), {pixi({8, 8, 8})}, {pixi({8, 8, 8})}}), reason::kPixi},
      {"8 bits on a 10-bit tile",
       single({nclx(), {pixi({8, 8, 8})}}, sdrConfig(10)),
       reason::kPixiCodecConflict,
       {},
       true},
      {"grid says 8 bits over 10-bit tiles", grid(gridPixi8), reason::kPixiCodecConflict},
      {"grid says 10 bits over 10-bit tiles", grid(gridPixi10), nullptr, {{10, 10}}},
  };
}

std::vector<Case> rotationCases() {
  // The same irot is refused on a tile but accepted on the grid item, the primary, where header
  // word 8 carries its value.
  GridLayout tileRotation;
  tileRotation.tileProperties = {{irot(1)}};
  GridLayout gridRotation;
  gridRotation.gridProperties = {nclx(), {irot(1)}};
  return {
      {"no irot", single({nclx()}), nullptr, {{8, 0}}},
      {"irot 1 on the primary", single({nclx(), {irot(1)}}), nullptr, {{8, 1}}, true},
      {"irot 3 on the primary", single({nclx(), {irot(3)}}), nullptr, {{8, 3}}},
      {"irot 1 on the grid item", grid(gridRotation), nullptr, {{8, 1}}},
      {"irot 4", single({nclx(), {irot(4)}}), reason::kTransform, {}, true},
      {"irot on a grid tile", grid(tileRotation), reason::kTransform},
      {"two irot", single({nclx(), {irot(1)}, {irot(2)}}), reason::kTransform},
      {"irot of two bytes", single({nclx(), {box("irot", Bytes{0, 1})}}), reason::kTransform},
  };
}

// Each pair holds the same two offending properties in opposite order, and the token belongs to
// whichever comes first. Checks grouped by kind of property would fail one row of each pair.
std::vector<Case> propertyOrderCases() {
  return {
      {"clap before a bad colr", single({{clap()}, nclx(1, 13, 6)}), reason::kTransformOrAux, {}, true},
      {"bad colr before clap", single({nclx(1, 13, 6), {clap()}}), reason::kColorNotProven, {}, true},
      {"essential unknown before imir", single({nclx(), {userProperty("udes"), true}, {imir()}}),
       reason::kUnknownEssential},
      {"imir before essential unknown", single({nclx(), {imir()}, {userProperty("udes"), true}}),
       reason::kTransformOrAux},
  };
}

std::vector<Case> otherPropertyCases() {
  Item essentialCore;
  essentialCore.id = 1;
  essentialCore.properties = {{hvcC(sdrConfig()), true}, {ispe(kW, kH), true}, nclx()};
  essentialCore.payload = lengthPrefixed({sliceUnit(1)});
  HeifFile essentialFile;
  essentialFile.items = {essentialCore};

  // A second ipma associates item 1 with its ispe (slot 2) once more.
  HeifFile sameIspeTwice = sdrImage(kW, kH);
  // Slots count from 1, hvcC being the first. Naming the same ispe twice is accepted, while a
  // second ispe box is refused even with equal values.
  sameIspeTwice.extraMetaChildren = {iprp({ipma({{1, {{2, false}}}})})};
  return {
      {"imir not essential", single({nclx(), {imir()}}), reason::kTransformOrAux},
      {"auxC", single({nclx(), {auxC()}}), reason::kTransformOrAux},
      {"unknown property, essential",
       single({nclx(), {userProperty("udes"), true}}),
       reason::kUnknownEssential,
       {},
       true},
      {"unknown property, not essential", single({nclx(), {userProperty("udes")}}), nullptr},
      {"essential hvcC and ispe", essentialFile.build(), nullptr},
      {"two hvcC", single({nclx(), {hvcC(sdrConfig())}}), reason::kDuplicateConfig, {}, true},
      {"two ispe", single({nclx(), {ispe(kW, kH)}}), reason::kDuplicateIspe, {}, true},
      {"one ispe associated twice", sameIspeTwice.build(), nullptr},
  };
}

// The pixel bound lies between 16,384 x 3,906 = 63,995,904, accepted, and 16,384 x 3,908 =
// 64,028,672, refused; a width of 16,385 is refused however few the pixels.
std::vector<Case> geometryCases() {
  // Two columns of 512 already cover the width of 1000, so the third would lie wholly outside the
  // image and the grid is refused.
  GridLayout threeColumns = gridOf(2, 3, 512, 512, 1000, 600);
  GridLayout oddHeight420 = gridOf(2, 2, 512, 301, 1024, 602);
  GridLayout oddHeight422 = oddHeight420;
  oddHeight422.config = sdrConfig(8, 2);
  GridLayout ispeMatching;
  ispeMatching.gridProperties = {nclx(), {ispe(1000, 600)}};
  GridLayout ispeDiffering;
  ispeDiffering.gridProperties = {nclx(), {ispe(1000, 601)}};
  GridLayout ispeZero;
  ispeZero.gridProperties = {nclx(), {ispe(0, 600)}};
  return {
      {"1000 x 600 from 2 x 2 tiles of 512",
       grid({}),
       nullptr,
       {{0, 1000}, {1, 600}, {2, 512}, {3, 512}, {4, 2}, {5, 2}},
       true},
      {"1000 x 600 in 3 columns of 512", grid(threeColumns), reason::kGeometry, {}, true},
      {"last row overhangs by a whole tile", grid(gridOf(2, 2, 512, 512, 1000, 512)), reason::kGeometry},
      {"4:2:0, 2 rows of odd tile height", grid(oddHeight420), reason::kGridChromaPhase, {}, true},
      {"4:2:2, 2 rows of odd tile height", grid(oddHeight422), nullptr, {{3, 301}, {9, 2}}},
      {"4:2:0, 1 row of odd tile height", grid(gridOf(1, 2, 512, 301, 1024, 301)), nullptr, {{3, 301}}},
      {"2 columns of odd tile width", grid(gridOf(1, 2, 511, 512, 1022, 512)), reason::kGridChromaPhase},
      {"1 column of odd tile width", grid(gridOf(2, 1, 511, 512, 511, 1024)), nullptr, {{2, 511}}},
      {"single image of odd width", sdrImage(65, 64).build(), nullptr, {{0, 65}, {2, 65}}},
      {"image 16,385 wide", grid(gridOf(1, 5, 4000, 100, 16385, 100)), reason::kGeometry},
      {"image of 64,028,672 pixels", grid(gridOf(2, 4, 4096, 1954, 16384, 3908)), reason::kGeometry},
      {"image of 63,995,904 pixels", grid(gridOf(2, 4, 4096, 1954, 16384, 3906)), nullptr, {{0, 16384}, {1, 3906}}},
      {"single image wider than 16,384", sdrImage(16385, 100).build(), reason::kGeometry},
      {"grid ispe equal to the descriptor", grid(ispeMatching), nullptr},
      {"grid ispe differing from the descriptor", grid(ispeDiffering), reason::kGridPrimaryGeometry, {}, true},
      {"grid ispe of width 0", grid(ispeZero), reason::kGridPrimaryGeometry},
  };
}

std::vector<Case> gridStructureCases() {
  HeifFile threeOfFour = sdrGrid();
  threeOfFour.references[0].toItemIds.pop_back();
  HeifFile tileTwice = sdrGrid();
  // The list becomes 2, 3, 4, 2: still four entries, so the count is right and the repeat itself
  // is refused.
  tileTwice.references[0].toItemIds[3] = 2;
  // 16 columns and 17 rows of 16 fill 256 x 272 exactly, so the geometry fits and the 272 tiles
  // are what is refused.
  GridLayout big = gridOf(17, 16, 16, 16, 256, 272);
  HeifFile noDimg = sdrGrid();
  noDimg.references.clear();
  HeifFile twoDimg = sdrGrid();
  twoDimg.references.push_back(twoDimg.references[0]);
  HeifFile dimgFromOther = sdrGrid();
  // The dimg is still there but starts at item 2, so a search that ignored the source item would
  // fail this row.
  dimgFromOther.references[0].fromItemId = 2;

  auto withDescriptor = [](Bytes descriptor) {
    HeifFile f = sdrGrid();
    f.items[0].payload = std::move(descriptor);
    return f.build();
  };
  Bytes descriptor = gridDescriptor(2, 2, 1000, 600);
  // Eight bytes of descriptor and 56 of padding make 64, which is still accepted; 57 make 65,
  // which is refused.
  Bytes padded64 = concat({descriptor, Bytes(56, 0)});
  Bytes padded65 = concat({descriptor, Bytes(57, 0)});
  Bytes version1 = descriptor;
  version1[0] = 1;
  Bytes wideFlagShort = descriptor;
  // Bit 0 of the flags byte asks for 32-bit sizes, which need 12 bytes, four more than are here.
  wideFlagShort[1] = 1;

  HeifFile notHevc = sdrGrid();
  notHevc.items[2].type = "av01";
  HeifFile noInfo = sdrGrid();
  noInfo.items[2].noInfo = true;
  HeifFile listsItself = sdrGrid();
  listsItself.references[0].toItemIds[0] = 1;
  HeifFile otherSize = sdrGrid();
  // Item 5 is the last tile, so the comparison has to reach the end of the list.
  otherSize.items[4] = sdrTile(5, 512, 256);
  HeifFile otherDepth = sdrGrid();
  otherDepth.items[2] = sdrTile(3, 512, 512, {}, sdrConfig(10));
  HeifFile otherChroma = sdrGrid();
  otherChroma.items[2] = sdrTile(3, 512, 512, {}, sdrConfig(8, 2));
  HeifFile descriptorUnlocated = sdrGrid();
  descriptorUnlocated.items[0].noLocation = true;
  return {
      {"dimg lists 3 of 4 tiles", threeOfFour.build(), reason::kGridDimg, {}, true},
      {"a tile listed twice", tileTwice.build(), reason::kTileItem, {}, true},
      {"17 x 16 grid of 272 tiles", grid(big), reason::kGridDimg},
      {"no dimg", noDimg.build(), reason::kGridDimg},
      {"two dimg from the grid", twoDimg.build(), reason::kGridDimg},
      {"dimg from another item only", dimgFromOther.build(), reason::kGridDimg},
      {"descriptor of 64 bytes", withDescriptor(padded64), nullptr, {{0, 1000}}},
      {"descriptor of 65 bytes", withDescriptor(padded65), reason::kGridDimg},
      {"descriptor version 1", withDescriptor(version1), reason::kGridDimg},
      {"descriptor of 7 bytes", withDescriptor(Bytes(descriptor.begin(), descriptor.end() - 1)), reason::kGridDimg},
      {"32-bit sizes flag on 8 bytes", withDescriptor(wideFlagShort), reason::kGridDimg},
      {"32-bit sizes", withDescriptor(gridDescriptor(2, 2, 1000, 600, true)), nullptr, {{0, 1000}, {1, 600}}},
      {"image width 0", withDescriptor(gridDescriptor(2, 2, 0, 600)), reason::kGridDimg},
      {"descriptor without location", descriptorUnlocated.build(), reason::kGridDimg},
      {"a tile of type av01", notHevc.build(), reason::kTileItem},
      {"a tile without item info", noInfo.build(), reason::kTileItem},
      {"the grid lists itself", listsItself.build(), reason::kTileItem},
      {"a tile of another size", otherSize.build(), reason::kTileConflict, {}, true},
      {"a tile of another bit depth", otherDepth.build(), reason::kTileConflict},
      {"a 4:2:2 tile among 4:2:0", otherChroma.build(), reason::kTileConflict},
  };
}

std::vector<Case> codecCases() {
  // Sets the four fields independently, for combinations sdrConfig cannot make, such as luma 8
  // with chroma 10.
  auto config = [](uint8_t profile, uint8_t chroma, uint8_t luma, uint8_t chromaDepth) {
    HvccFields s;
    s.profileIdc = profile;
    s.chromaFormatIdc = chroma;
    s.bitDepthLuma = luma;
    s.bitDepthChroma = chromaDepth;
    return s;
  };
  HeifFile noHvcc = sdrImage(kW, kH);
  // hvcC is property 0 and ispe property 1; the edits below depend on that order.
  noHvcc.items[0].properties.erase(noHvcc.items[0].properties.begin());
  HeifFile noIspe = sdrImage(kW, kH);
  noIspe.items[0].properties.erase(noIspe.items[0].properties.begin() + 1);
  HeifFile zeroWidth = sdrImage(kW, kH);
  zeroWidth.items[0].properties[1] = {ispe(0, kH)};
  HeifFile shortIspe = sdrImage(kW, kH);
  // Four bytes of version and flags and the width alone make 8; the height is missing.
  shortIspe.items[0].properties[1] = {fullBox("ispe", 0, 0, ByteWriter().u32(kW).bytes())};
  HeifFile version0 = sdrImage(kW, kH);
  Bytes content = hvcCContent(sdrConfig());
  content[0] = 0;
  version0.items[0].properties[0] = {box("hvcC", content)};
  HvccFields noSets = sdrConfig();
  noSets.arrays = std::vector<HvccArray>{};
  HvccFields oneByteLengths = sdrConfig();
  oneByteLengths.nalLengthSize = 1;
  HeifFile hev1 = sdrImage(kW, kH);
  hev1.items[0].type = "hev1";
  HeifFile zeroUnit = sdrImage(kW, kH);
  // Four zero bytes read as a length of 0, a unit with no content after a good slice.
  zeroUnit.items[0].payload = concat({lengthPrefixed({sliceUnit(1)}), Bytes{0, 0, 0, 0}});
  HeifFile strayByte = sdrImage(kW, kH);
  // A single byte left over cannot hold a 4-byte length.
  strayByte.items[0].payload.push_back(0);
  HeifFile unlocated = sdrImage(kW, kH);
  unlocated.items[0].noLocation = true;
  HeifFile inIdat = sdrImage(kW, kH);
  inIdat.items[0].inIdat = true;
  return {
      {"4,000 x 4,000", sdrImage(4000, 4000).build(), nullptr, {{0, 4000}, {1, 4000}}},
      {"4,001 x 4,000", sdrImage(4001, 4000).build(), reason::kTileCodec, {}, true},
      {"no hvcC", noHvcc.build(), reason::kTileCodec},
      {"no ispe", noIspe.build(), reason::kTileCodec},
      {"ispe width 0", zeroWidth.build(), reason::kTileCodec},
      {"ispe of 8 bytes", shortIspe.build(), reason::kTileCodec},
      {"hvcC version 0", version0.build(), reason::kTileCodec},
      {"hvcC without parameter sets", single({nclx()}, noSets), reason::kTileCodec},
      {"12-bit Main", single({nclx()}, config(2, 1, 12, 12)), reason::kTileCodec},
      {"4:4:4 range extensions", single({nclx()}, config(4, 3, 8, 8)), reason::kTileCodec},
      {"range extensions in 4:2:0", single({nclx()}, config(4, 1, 8, 8)), reason::kTileCodec},
      {"Main in 4:2:2", single({nclx()}, config(1, 2, 8, 8)), reason::kTileCodec},
      {"luma 8, chroma 10", single({nclx()}, config(2, 1, 8, 10)), reason::kTileCodec},
      {"profile 5", single({nclx()}, config(5, 1, 8, 8)), reason::kTileCodec},
      {"Main 10, 10-bit 4:2:0", single({nclx()}, sdrConfig(10)), nullptr, {{9, 1}, {10, 10}}},
      {"range extensions, 8-bit 4:2:2", single({nclx()}, sdrConfig(8, 2)), nullptr, {{9, 2}, {10, 8}}},
      {"Main Still Picture", single({nclx()}, config(3, 1, 8, 8)), nullptr},
      {"hev1 item", hev1.build(), nullptr},
      {"NAL lengths of 1 byte", single({nclx()}, oneByteLengths), nullptr},
      {"tile stored in idat", inIdat.build(), nullptr},
      {"slice ending in a zero-length unit", zeroUnit.build(), reason::kTileBytes, {}, true},
      {"slice with a stray byte", strayByte.build(), reason::kTileBytes},
      {"tile without location", unlocated.build(), reason::kTileBytes},
  };
}

Bytes fileWithIloc(uint16_t dataReferenceIndex, const Bytes& ilocTrailing) {
  Bytes slice = lengthPrefixed({sliceUnit(1)});
  // The slice lives in idat, so its extent starts at offset 0 and needs no position in the file.
  IlocItem location{1, 1, dataReferenceIndex, 0, {{0, slice.size(), 0}}};
  // This order fixes the slots: 1 is hvcC, 2 ispe and 3 colr, as the ipma below names them.
  Bytes properties = ipco({hvcC(sdrConfig()), ispe(kW, kH), colrNclx(1, 1, 1, false)});
  return concat({ftyp(), meta({hdlr(), pitm(1), iinf({infe(1, "hvc1")}), iloc(IlocLayout{}, {location}, ilocTrailing),
                               iprp({properties, ipma({{1, {{1}, {2}, {3}}}})}), idat(slice)})});
}

Bytes fileWithDataReferenceIndex(uint16_t dataReferenceIndex) { return fileWithIloc(dataReferenceIndex, {}); }
Bytes fileWithStrayIlocBytes() { return fileWithIloc(0, Bytes{0, 0, 0}); }

std::vector<Case> fileCases() {
  HeifFile mime = sdrImage(kW, kH);
  mime.items[0].type = "mime";
  HeifFile noInfo = sdrImage(kW, kH);
  noInfo.items[0].noInfo = true;
  HeifFile gainMap = sdrImage(kW, kH);
  // No reference links this item to the primary; its presence alone is enough for the refusal.
  Item tmap;
  tmap.id = 9;
  tmap.type = "tmap";
  gainMap.items.push_back(tmap);
  HeifFile alpha = sdrImage(kW, kH);
  // Item 2 is built like the primary, so only the auxl reference marks it as auxiliary.
  alpha.items.push_back(sdrTile(2, kW, kH));
  alpha.references = {{"auxl", 2, {1}}};
  return {
      {"stored in idat, strict layout", fileWithDataReferenceIndex(0), nullptr},
      {"data reference index 1", fileWithDataReferenceIndex(1), reason::kHeifParse, {}, true},
      {"stray bytes after the iloc items", fileWithStrayIlocBytes(), reason::kHeifParse, {}, true},
      {"not a HEIF file", Bytes(100, 0x41), reason::kHeifParse},
      {"primary of type mime", mime.build(), reason::kPrimary, {}, true},
      {"primary without item info", noInfo.build(), reason::kPrimary},
      {"tmap item not linked to the primary", gainMap.build(), reason::kGainOrAux, {}, true},
      {"auxl reference", alpha.build(), reason::kGainOrAux},
  };
}

}  // namespace z8::sdr_pack::fixtures
