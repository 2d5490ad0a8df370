// The general road's reading of a primary image: layouts, geometry, colour and alpha, and the one
// problem a file that cannot be shown is refused for.
#include "z8/hif/picture_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "heif_files.h"
#include "z8/hif/codes.h"

namespace z8::hif::tests {
namespace {

// Luma and chroma share one depth, and fields not set here keep their defaults. In HEVC a chroma
// format of 0 is monochrome, 1 is 4:2:0 and 3 is 4:4:4, which is the last number the summaries
// print for an input.
HvccFields hevcFields(uint8_t profile, uint8_t chroma, uint8_t depth) {
  HvccFields f;
  f.profileIdc = profile;
  f.chromaFormatIdc = chroma;
  f.bitDepthLuma = f.bitDepthChroma = depth;
  return f;
}
const HvccFields kMain8 = hevcFields(1, 1, 8);
const HvccFields kRext444x12 = hevcFields(4, 3, 12);
const HvccFields kMonochrome = hevcFields(4, 0, 8);

// Depth becomes two flags: 8 sets neither, 10 sets highBitdepth alone and 12 sets both. One
// `subsampled` value drives both directions, so this gives 4:2:0 or 4:4:4 but not 4:2:2.
Av1cFields av1Fields(uint8_t profile, uint8_t depth, bool monochrome, bool subsampled) {
  Av1cFields f;
  f.seqProfile = profile;
  f.highBitdepth = depth > 8;
  f.twelveBit = depth == 12;
  f.monochrome = monochrome;
  f.subsamplingX = f.subsamplingY = subsampled;
  return f;
}

// An item of `type` with just these properties and a stand-in payload.
Item codedItem(const char* type, std::vector<PropertyRef> properties) {
  // No configuration or ispe is added here, so a refusal row can leave one out or damage it and
  // know that nothing else supplies it.
  Item item;
  item.id = 1;
  item.type = type;
  item.properties = std::move(properties);
  item.payload = fakeSlicePayload();
  return item;
}

// A w x h aperture whose centre lies (x, y) from the picture's.
ClapFields aperture(uint32_t w, uint32_t h, int32_t x = 0, int32_t y = 0) { return {w, 1, h, 1, x, 1, y, 1}; }

// The plan in one line, so a row states everything it expects at once.
std::string summary(const PicturePlan& p) {
  std::ostringstream s;
  auto layout = [&](const ImageLayout& l) {
    // Indexed by the enumerator's value, so the names must keep the order of LayoutKind. A kind
    // added there without a name here would read past the array.
    static const char* kinds[] = {"single", "grid", "overlay"};
    s << kinds[int(l.kind)] << ' ' << l.width << 'x' << l.height;
    if (l.kind == LayoutKind::grid) s << " of " << l.rows << 'x' << l.columns;
    s << " [";
    for (size_t i = 0; i < l.inputs.size(); ++i) {
      const CodedInput& in = l.inputs[i];
      if (i) s << ' ';
      // Any codec but av1 prints as hevc. The casts make byte-sized numbers print as digits and
      // not as characters.
      s << in.itemId << (in.codec == Codec::av1 ? " av1 " : " hevc ") << in.width << 'x' << in.height << ' '
        << int(in.bitDepth) << "-bit " << int(in.chromaFormatIdc);
      // Offsets run parallel to the inputs: offsets[i] places inputs[i], so an overlay's plan must
      // hold at least one per input.
      if (l.kind == LayoutKind::overlay) s << " at " << l.offsets[i].x << ',' << l.offsets[i].y;
    }
    s << ']';
    if (l.kind == LayoutKind::overlay)
      s << " fill " << l.fill[0] << ',' << l.fill[1] << ',' << l.fill[2] << ',' << l.fill[3];
  };
  layout(p.image);
  // The order is part of what is tested: a crop's coordinates belong to the picture as the steps
  // before it left it, so the same clap gives another rectangle after a rotation.
  for (const Transform& t : p.transforms) {
    if (t.kind == Transform::Kind::crop)
      s << "; crop " << t.crop.left << ',' << t.crop.top << ' ' << t.crop.width << 'x' << t.crop.height;
    else if (t.kind == Transform::Kind::rotate)
      s << "; rotate " << int(t.quarterTurns);
    else
      s << "; mirror " << int(t.axis);
  }
  // This is the size after the transforms, which may differ from the layout's: 64x48 cropped to
  // 40x30 and turned once ends as 30x40.
  s << "; " << p.width << 'x' << p.height;
  if (p.colour.nclx)
    s << "; nclx " << p.colour.nclx->colourPrimaries << '/' << p.colour.nclx->transferCharacteristics << '/'
      << p.colour.nclx->matrixCoefficients << '/' << int(p.colour.nclx->fullRange);
  // The profile's length is printed and its bytes are not read, because the table test builds the
  // file as a temporary that is gone by the time its plan is summed up.
  if (p.colour.icc)
    s << "; icc " << (p.colour.icc->colourType == code::kProf ? "prof " : "rICC ") << p.colour.icc->bytes.length;
  // One source item stands for both forms of colour, and zero prints nothing. It tells a grid's
  // own colour, "from 1", from colour taken over from its first tile, "from 2".
  if (p.colour.fromItemId) s << " from " << p.colour.fromItemId;
  if (p.alpha) {
    s << "; alpha" << (p.alpha->premultiplied ? " premultiplied " : " ");
    layout(p.alpha->layout);
  }
  return s.str();
}

// A caller that goes on to read payload, configuration or profile bytes must keep the file in a
// variable. After a call with a temporary, only values held in the result itself may be used.
PlanResult plan(const Bytes& file) {
  Document doc;  // the result points into the file, not into the document
  // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A failed parse is
  // therefore reported and planning still goes on with whatever the document holds.
  EXPECT_TRUE(parseDocument(file.data(), file.size(), ParseMode::lenient, doc));
  return planPicture(doc, spanOf(file));
}

// A grid of rows x columns tiles of tw x th, items 2 onwards, sharing one hvcC.
HeifFile grid(uint32_t rows, uint32_t columns, uint32_t width, uint32_t height, uint32_t tw, uint32_t th,
              std::vector<PropertyRef> gridProperties = {}, const HvccFields& config = kMain8) {
  HeifFile f;
  f.items.push_back(gridItem(1, rows, columns, width, height, std::move(gridProperties)));
  // The last argument picks the wide form, since a side above 65,535 does not fit a 16-bit field.
  // A width of 65,535 stays narrow and 65,536 goes wide, which lets the oversized grids reach the
  // picture limit with their true size.
  f.items[0].payload = gridDescriptor(rows, columns, width, height, width > 65535 || height > 65535);
  // Associations count these from 1, so {1} is the hvcC and {2} the ispe. A test that appends a
  // property reaches it as {3}.
  f.sharedProperties = {hvcC(config), ispe(tw, th)};
  Reference dimg{"dimg", 1, {}};
  for (uint32_t i = 0; i < rows * columns; ++i) {
    // The type stays at Item's default, which the expected summaries read as HEVC. Since the grid
    // is items[0], the tile with id n sits at items[n - 1], and the tests below index by that.
    Item tile;
    tile.id = 2 + i;
    tile.sharedAssociations = {{1}, {2}};
    tile.payload = fakeSlicePayload(16, uint8_t(i));
    f.items.push_back(tile);
    // The order of dimg is the order of the plan's inputs, and its length must match rows x
    // columns or the grid is refused.
    dimg.toItemIds.push_back(tile.id);
  }
  f.references.push_back(dimg);
  return f;
}

HeifFile single(Item item) {
  HeifFile f;
  f.items.push_back(std::move(item));
  return f;
}

// The bytes are filler without a real ICC header. The tests that use it look at the length alone,
// so a reader that began to check the profile's contents would need better data here.
Bytes iccProfile(size_t size) { return Bytes(size, 0x5A); }

// A master with an alpha image (item 9) of the given urn, premultiplied or not.
HeifFile withAlpha(HeifFile f, uint32_t master, Item alpha, bool premultiplied) {
  // The references name 9 outright, so `alpha` must be built with that id. The two also run in
  // opposite directions: auxl goes from the alpha image to its master, prem from the master to its
  // alpha image.
  f.items.push_back(std::move(alpha));
  f.references.push_back({"auxl", 9, {master}});
  if (premultiplied) f.references.push_back({"prem", master, {9}});
  return f;
}

TEST(PicturePlan, ReadsEachLayoutWithItsGeometryColourAndAlpha) {
  HeifFile overlay;
  // Both inputs hang over the 100x80 canvas and are still accepted: item 2 starts at -10, and item
  // 3, 64 wide at 40, ends at 104.
  overlay.items = {overlayItem(1, overlayDescriptor({0, 0, 65535, 65535}, 100, 80, {{-10, 0}, {40, 30}})),
                   hevcItem(2, 64, 64, {}, kMain8), hevcItem(3, 64, 48, {}, kMain8)};
  overlay.references = {{"dimg", 1, {2, 3}}};

  HeifFile wideOverlay;
  // An offset of -70000 needs the 32-bit form that the final `true` selects. It puts the 64-pixel
  // input wholly left of the canvas, which the plan passes on unchanged.
  wideOverlay.items = {overlayItem(1, overlayDescriptor({1, 2, 3, 4}, 65000, 20, {{-70000, 5}}, true)),
                       av1Item(2, 64, 64)};
  wideOverlay.references = {{"dimg", 1, {2}}};

  HeifFile tilesColoured = grid(1, 2, 120, 64, 64, 64);
  tilesColoured.sharedProperties.push_back(colrNclx(1, 13, 6, true));
  // The colour goes on the tiles and not on item 1, so the grid has none of its own and the plan
  // has to fall back to its first tile.
  for (auto& item : tilesColoured.items)
    if (item.id != 1) item.sharedAssociations.push_back({3});

  HeifFile thumbnailAndDepth = single(hevcItem(1, 64, 48, {{colrNclx(1, 13, 1, false)}}, kMain8));
  thumbnailAndDepth.items.push_back(hevcItem(5, 32, 24, {}, kMain8));
  thumbnailAndDepth.items.push_back(hevcItem(6, 64, 48, {{auxC("urn:mpeg:hevc:2015:auxid:2")}}, kMonochrome));
  // The cdsc reference comes from item 7, which the file does not contain. It must not disturb the
  // plan any more than the thumbnail and the depth map do.
  thumbnailAndDepth.references = {{"thmb", 5, {1}}, {"auxl", 6, {1}}, {"cdsc", 7, {1}}};

  // The alpha is a grid with a dimg list of its own, items 20 to 23, kept apart from the master's
  // tiles 2 to 5. Both put out 100x100 from 2x2 tiles of 64, because alpha must match its master's
  // size.
  HeifFile alphaGrid =
      withAlpha(grid(2, 2, 100, 100, 64, 64), 1, gridItem(9, 2, 2, 100, 100, {{auxC(kAlphaUrn)}}), true);
  for (uint32_t i = 0; i < 4; ++i) alphaGrid.items.push_back(hevcItem(20 + i, 64, 64, {}, kMonochrome));
  alphaGrid.references.push_back({"dimg", 9, {20, 21, 22, 23}});

  struct Row {
    const char* label;
    HeifFile file;
    std::string expected;
  };
  // Two crops show why order counts. On 64x48, a 40x30 aperture moved by (-5, 3) starts at (64 -
  // 40) / 2 - 5 = 7 and (48 - 30) / 2 + 3 = 12, and the turn after it swaps the sides to 30x40.
  // With irot first the picture is 48x64, so a centred 40x60 aperture starts at 4,2, though it
  // would not fit the unturned height of 48. In the grid row, 2x3 tiles of 512 cover 1536x1024 and
  // the output keeps 1500x1000 of it.
  const Row rows[] = {
      {"8-bit HEVC, no colour", single(hevcItem(1, 64, 48, {}, kMain8)), "single 64x48 [1 hevc 64x48 8-bit 1]; 64x48"},
      {"12-bit 4:4:4 with nclx and pixi",
       single(hevcItem(1, 64, 48, {{colrNclx(9, 16, 0, true)}, {pixi({12, 12, 12})}}, kRext444x12)),
       "single 64x48 [1 hevc 64x48 12-bit 3]; 64x48; nclx 9/16/0/1 from 1"},
      {"monochrome", single(hevcItem(1, 64, 48, {}, kMonochrome)), "single 64x48 [1 hevc 64x48 8-bit 0]; 64x48"},
      {"AV1 10-bit 4:4:4 with an rICC profile",
       single(av1Item(1, 96, 64, {{colrIcc("rICC", iccProfile(600))}}, av1Fields(1, 10, false, false))),
       "single 96x64 [1 av1 96x64 10-bit 3]; 96x64; icc rICC 600 from 1"},
      {"AV1 12-bit monochrome", single(av1Item(1, 96, 64, {}, av1Fields(2, 12, true, true))),
       "single 96x64 [1 av1 96x64 12-bit 0]; 96x64"},
      {"grid of 512 tiles with a Display P3 profile and nclx",
       grid(2, 3, 1500, 1000, 512, 512, {{colrIcc("prof", iccProfile(536))}, {colrNclx(12, 13, 6, false)}}),
       "grid 1500x1000 of 2x3 [2 hevc 512x512 8-bit 1 3 hevc 512x512 8-bit 1 4 hevc 512x512 8-bit 1 "
       "5 hevc 512x512 8-bit 1 6 hevc 512x512 8-bit 1 7 hevc 512x512 8-bit 1]; 1500x1000; nclx 12/13/6/0; icc prof "
       "536 from 1"},
      {"grid without colour takes its first tile's", tilesColoured,
       "grid 120x64 of 1x2 [2 hevc 64x64 8-bit 1 3 hevc 64x64 8-bit 1]; 120x64; nclx 1/13/6/1 from 2"},
      {"overlay", overlay,
       "overlay 100x80 [2 hevc 64x64 8-bit 1 at -10,0 3 hevc 64x48 8-bit 1 at 40,30] fill 0,0,65535,65535; 100x80"},
      {"overlay with 32-bit fields", wideOverlay,
       "overlay 65000x20 [2 av1 64x64 8-bit 1 at -70000,5] fill 1,2,3,4; 65000x20"},
      {"clap, irot and imir in the order they are associated",
       single(hevcItem(1, 64, 48, {{clap(aperture(40, 30, -5, 3))}, {irot(1)}, {imir(1)}}, kMain8)),
       "single 64x48 [1 hevc 64x48 8-bit 1]; crop 7,12 40x30; rotate 1; mirror 1; 30x40"},
      {"irot before clap: the aperture is in the turned picture",
       single(hevcItem(1, 64, 48, {{irot(3)}, {clap(aperture(40, 60))}, {imir(0)}}, kMain8)),
       "single 64x48 [1 hevc 64x48 8-bit 1]; rotate 3; crop 4,2 40x60; mirror 0; 40x60"},
      {"alpha, not premultiplied",
       withAlpha(single(hevcItem(1, 64, 48, {}, kMain8)), 1, hevcItem(9, 64, 48, {{auxC(kAlphaUrn)}}, kMonochrome),
                 false),
       "single 64x48 [1 hevc 64x48 8-bit 1]; 64x48; alpha single 64x48 [9 hevc 64x48 8-bit 0]"},
      {"HEVC alpha URN, premultiplied",
       withAlpha(single(hevcItem(1, 64, 48, {}, kMain8)), 1, hevcItem(9, 64, 48, {{auxC(kHevcAlphaUrn)}}, kMonochrome),
                 true),
       "single 64x48 [1 hevc 64x48 8-bit 1]; 64x48; alpha premultiplied single 64x48 [9 hevc 64x48 8-bit 0]"},
      {"alpha grid of a grid", alphaGrid,
       "grid 100x100 of 2x2 [2 hevc 64x64 8-bit 1 3 hevc 64x64 8-bit 1 4 hevc 64x64 8-bit 1 5 hevc 64x64 8-bit 1]; "
       "100x100; alpha premultiplied grid 100x100 of 2x2 [20 hevc 64x64 8-bit 0 21 hevc 64x64 8-bit 0 22 hevc "
       "64x64 8-bit 0 23 hevc 64x64 8-bit 0]"},
      {"thumbnail, depth map and Exif are not part of the picture", thumbnailAndDepth,
       "single 64x48 [1 hevc 64x48 8-bit 1]; 64x48; nclx 1/13/1/0 from 1"},
  };
  for (const auto& r : rows) {
    PlanResult result = plan(r.file.build());
    // ASSERT, because the plan is dereferenced next. A refused row thus ends the whole test, and
    // the rows after it do not run.
    ASSERT_TRUE(result.plan) << r.label << ": " << describePlanProblem(result);
    EXPECT_EQ(summary(*result.plan), r.expected) << r.label;
  }
}

TEST(PicturePlan, HandsOnEachItemsPayloadAndConfigurationInPlace) {
  HeifFile f = single(hevcItem(1, 64, 48, {}, kMain8));
  // Each part is four bytes longer than the size asked for, so the payload is 24 + 34 = 58 bytes,
  // and the extents below must use these lengths.
  f.items[0].payload = concat({fakeSlicePayload(20, 1), fakeSlicePayload(30, 2)});
  f.items[0].extents = {{.offset = 24, .length = 34}, {.offset = 0, .length = 24}};  // out of order
  // Kept in a variable for the whole test, since the payload and configuration spans below point
  // into it.
  const Bytes file = f.build();
  PlanResult result = plan(file);
  ASSERT_TRUE(result.plan);
  const CodedInput& in = result.plan->image.inputs[0];
  ASSERT_EQ(in.payload.size(), 2u);
  const Bytes& payload = f.items[0].payload;
  // The first span is the second half of the payload: spans follow the order of the extents and
  // not their offsets, and they are neither sorted nor joined.
  EXPECT_EQ(Bytes(in.payload[0].begin(), in.payload[0].end()), Bytes(payload.begin() + 24, payload.end()));
  EXPECT_EQ(Bytes(in.payload[1].begin(), in.payload[1].end()), Bytes(payload.begin(), payload.begin() + 24));
  const Bytes config = hvcCContent(kMain8);
  EXPECT_EQ(Bytes(in.config.data, in.config.data + in.config.length), config);
  // Equal bytes could also come from a copy, so these two bounds check that the configuration lies
  // within the file's own memory.
  EXPECT_GE(in.config.data, file.data());
  EXPECT_LE(in.config.data + in.config.length, file.data() + file.size());
}

TEST(PicturePlan, RefusesForTheFirstProblemItFinds) {
  // The type changes after hevcItem has added its properties, so the item keeps its hvcC and ispe.
  // That is how the "av01" row comes to have a configuration of the wrong codec.
  auto withType = [](Item item, const char* type) {
    item.type = type;
    return single(std::move(item));
  };
  HeifFile noDimg = grid(1, 2, 120, 64, 64, 64);
  noDimg.references.clear();
  HeifFile shortDimg = grid(1, 2, 120, 64, 64, 64);
  shortDimg.references[0].toItemIds.pop_back();
  HeifFile mixedTiles = grid(1, 2, 120, 64, 64, 64);
  // The second tile gives up the shared 64x64 ispe before it gets its own of 64x32; otherwise it
  // would carry two. The disagreement is pinned on the grid, item 1, and not on the tile.
  mixedTiles.items[2].sharedAssociations = {{1}};
  mixedTiles.items[2].properties = {{ispe(64, 32)}};
  HeifFile gridTileIsGrid = grid(1, 2, 120, 64, 64, 64);
  gridTileIsGrid.items[2].type = "grid";
  HeifFile tileRotated = grid(1, 2, 120, 64, 64, 64);
  tileRotated.items[2].properties = {{irot(1)}};
  HeifFile tileEssential = grid(1, 2, 120, 64, 64, 64);
  // The `true` marks the property essential, and that alone causes the refusal: the same "lsel"
  // without the mark is passed over in a later test.
  tileEssential.items[2].properties = {{userProperty("lsel", Bytes(2, 0)), true}};
  HeifFile jpegTile = grid(1, 2, 120, 64, 64, 64);
  jpegTile.items[1].type = "jpeg";
  HeifFile overlayMissingOffset;
  overlayMissingOffset.items = {overlayItem(1, overlayDescriptor({0, 0, 0, 0}, 100, 80, {{0, 0}})),
                                hevcItem(2, 64, 64, {}, kMain8), hevcItem(3, 64, 64, {}, kMain8)};
  overlayMissingOffset.references = {{"dimg", 1, {2, 3}}};
  HeifFile payloadOutside = single(hevcItem(1, 64, 48, {}, kMain8));
  payloadOutside.items[0].extents = {{.offset = 0, .length = 1000000}};
  // The output of 16384x16384 is exactly the picture cap of 268,435,456, so it passes. Each tile
  // decodes to 16384 x 2048 = 33,554,432 pixels; sixteen make 536,870,912, exactly twice the cap,
  // and the seventeenth goes over. Tiles start at id 2, so the one named is item 18.
  HeifFile hugeDecode = grid(16, 16, 16384, 16384, 16384, 2048);
  HeifFile alphaSmaller = withAlpha(single(hevcItem(1, 64, 48, {}, kMain8)), 1,
                                    hevcItem(9, 32, 24, {{auxC(kAlphaUrn)}}, kMonochrome), false);
  HeifFile alphaDamaged = withAlpha(single(hevcItem(1, 64, 48, {}, kMain8)), 1,
                                    hevcItem(9, 64, 48, {{auxC(kAlphaUrn)}}, kMonochrome), false);
  alphaDamaged.items[1].properties.erase(alphaDamaged.items[1].properties.begin());  // its hvcC
  // A half turn keeps the size at 64x48, so the size comparison cannot be what refuses this one;
  // the transform itself is.
  HeifFile alphaRotated = withAlpha(single(hevcItem(1, 64, 48, {}, kMain8)), 1,
                                    hevcItem(9, 64, 48, {{auxC(kAlphaUrn)}, {irot(2)}}, kMonochrome), false);
  const std::vector<PropertyRef> nineTurns(9, PropertyRef{irot(1)});  // a slot each

  HeifFile hiddenPrimary = single(hevcItem(1, 64, 48, {}, kMain8));
  hiddenPrimary.items[0].noInfo = true;

  struct Row {
    const char* label;
    HeifFile file;
    PlanProblem problem;
    // The item held responsible: the grid or overlay for faults in its descriptor or in how its
    // inputs fit together, the tile for a fault of its own, and 9 for the alpha image.
    uint32_t itemId;
  };
  // Rows sit close to their limits. A coded 16385x16 fails by its side and 6000x6000 by its area.
  // Two tiles of 64 give 128 columns, one short of 129. The 32-wide aperture moved by 17 starts at
  // 33 and would end at 65 of 64. Both oversized grids also have too few tiles to cover them, so
  // their rows show that the picture's size is checked before coverage.
  const Row rows[] = {
      {"primary without item information", hiddenPrimary, PlanProblem::primaryUndescribed, 1},
      {"JPEG primary", withType(hevcItem(1, 64, 48), "jpeg"), PlanProblem::primaryType, 1},
      {"identity derivation", withType(hevcItem(1, 64, 48), "iden"), PlanProblem::primaryType, 1},
      {"HEVC without hvcC", single(codedItem("hvc1", {{ispe(64, 48)}})),
       PlanProblem::missingConfig, 1},
      {"AV1 with an hvcC only", withType(hevcItem(1, 64, 48), "av01"), PlanProblem::missingConfig, 1},
      {"damaged hvcC", single(codedItem("hvc1", {{box("hvcC", Bytes(22, 1))}, {ispe(64, 48)}})),
       PlanProblem::badConfig, 1},
      {"av1C of version 2",
       single(codedItem("av01", {{box("av1C", Bytes{0x82, 0, 0, 0})}, {ispe(64, 48)}})),
       PlanProblem::badConfig, 1},
      {"no ispe", single(codedItem("hvc1", {{hvcC(kMain8)}})),
       PlanProblem::missingExtents, 1},
      {"coded side of 16,385", single(hevcItem(1, 16385, 16, {}, kMain8)), PlanProblem::codedTooLarge, 1},
      {"coded image of 36 MP", single(hevcItem(1, 6000, 6000, {}, kMain8)), PlanProblem::codedTooLarge, 1},
      {"zero width", single(hevcItem(1, 0, 16, {}, kMain8)), PlanProblem::codedTooLarge, 1},
      {"payload beyond the file", payloadOutside, PlanProblem::unreadablePayload, 1},
      {"grid without dimg", noDimg, PlanProblem::badReferences, 1},
      {"grid short of a tile", shortDimg, PlanProblem::badReferences, 1},
      {"grid descriptor of version 1",
       [] {
         HeifFile f = grid(1, 2, 120, 64, 64, 64);
         // The first byte is the descriptor's version. The rest stays well formed, so nothing else
         // can explain the refusal.
         f.items[0].payload[0] = 1;
         return f;
       }(),
       PlanProblem::badDescriptor, 1},
      {"grid of 65,536 pixels wide", grid(1, 2, 65536, 64, 64, 64), PlanProblem::pictureTooLarge, 1},
      {"grid above 268,435,456 pixels", grid(1, 1, 16385, 16384, 64, 64), PlanProblem::pictureTooLarge, 1},
      {"tiles of two sizes", mixedTiles, PlanProblem::tileSizes, 1},
      {"tiles short of the width", grid(1, 2, 129, 64, 64, 64), PlanProblem::gridCoverage, 1},
      {"tile that is a grid", gridTileIsGrid, PlanProblem::inputType, 3},
      {"JPEG tile", jpegTile, PlanProblem::inputType, 2},
      {"rotated tile", tileRotated, PlanProblem::inputTransform, 3},
      {"tile with an unknown essential property", tileEssential, PlanProblem::essentialProperty, 3},
      {"overlay with an offset missing", overlayMissingOffset, PlanProblem::badDescriptor, 1},
      {"decoded pixels above twice the picture cap", hugeDecode, PlanProblem::decodedTooLarge, 18},
      {"clap wider than the picture", single(hevcItem(1, 64, 48, {{clap(aperture(65, 48))}}, kMain8)),
       PlanProblem::badTransform, 1},
      {"clap with a zero denominator", single(hevcItem(1, 64, 48, {{clap(ClapFields{64, 1, 48, 1, 0, 1, 0, 0})}}, kMain8)),
       PlanProblem::badTransform, 1},
      {"clap moved off the picture",
       single(hevcItem(1, 64, 48, {{clap(aperture(32, 32, 17))}}, kMain8)),
       PlanProblem::badTransform, 1},
      {"irot with a reserved bit", single(hevcItem(1, 64, 48, {{box("irot", Bytes{0x04})}}, kMain8)),
       PlanProblem::badTransform, 1},
      {"nine transforms", single(hevcItem(1, 64, 48, nineTurns, kMain8)), PlanProblem::tooManyTransforms, 1},
      {"two nclx", single(hevcItem(1, 64, 48, {{colrNclx(1, 13, 6, false)}, {colrNclx(1, 1, 1, false)}}, kMain8)),
       PlanProblem::badColour, 1},
      {"two ICC profiles", single(hevcItem(1, 64, 48, {{colrIcc("prof")}, {colrIcc("rICC")}}, kMain8)),
       PlanProblem::badColour, 1},
      {"empty ICC profile", single(hevcItem(1, 64, 48, {{colrIcc("prof", {})}}, kMain8)), PlanProblem::badColour, 1},
      {"colr of three bytes", single(hevcItem(1, 64, 48, {{box("colr", Bytes{'n', 'c', 'l'})}}, kMain8)),
       PlanProblem::badColour, 1},
      {"essential property unknown", single(hevcItem(1, 64, 48, {{userProperty("a1op", Bytes{0}), true}}, kMain8)),
       PlanProblem::essentialProperty, 1},
      {"alpha of another size", alphaSmaller, PlanProblem::alphaSize, 9},
      {"alpha without its hvcC", alphaDamaged, PlanProblem::missingConfig, 9},
      {"alpha with a geometry of its own", alphaRotated, PlanProblem::inputTransform, 9},
  };
  for (const auto& r : rows) {
    PlanResult result = plan(r.file.build());
    // EXPECT throughout, so one wrong row does not hide the others.
    EXPECT_FALSE(result.plan) << r.label;
    EXPECT_EQ(int(result.problem), int(r.problem)) << r.label << ": " << describePlanProblem(result);
    EXPECT_EQ(result.itemId, r.itemId) << r.label;
  }
}

TEST(PicturePlan, KnownButNotEssentialPropertiesAndOtherColourTypesDoNotStopIt) {
  // Essential marks on properties the reader knows do no harm. The "nclc" colour is neither nclx
  // nor an ICC type, so it leaves both colour fields empty instead of counting as bad colour.
  HeifFile f = single(codedItem("hvc1", {{hvcC(kMain8), true},
                                         {ispe(64, 48), true},
                                         {colrIcc("nclc", Bytes(7, 0))},
                                         {userProperty("lsel", Bytes(2, 0))},
                                         {pixi({8, 8, 8})}}));
  PlanResult result = plan(f.build());
  ASSERT_TRUE(result.plan) << describePlanProblem(result);
  EXPECT_FALSE(result.plan->colour.nclx || result.plan->colour.icc);
  ASSERT_TRUE(result.plan->pixi);
  EXPECT_EQ(result.plan->pixi->bitsPerChannel, (std::vector<uint8_t>{8, 8, 8}));
}

TEST(PicturePlan, SaysWhyInWordsAPersonCanActOn) {
  // The item has no properties at all, yet the answer is about its type, so the type is judged
  // before the configuration is looked for.
  PlanResult jpeg = plan(single(codedItem("jpeg", {})).build());
  EXPECT_EQ(describePlanProblem(jpeg), "its primary image is of type 'jpeg', neither HEVC nor AV1");
  // The type holds an unprintable byte. The escape ends at 'o', which is not a hex digit, and the
  // message shows the byte as '?'.
  PlanResult unknown =
      plan(single(hevcItem(1, 64, 48, {{userProperty(std::string("a\x01op", 4), Bytes{0}), true}}, kMain8)).build());
  EXPECT_EQ(describePlanProblem(unknown), "item 1 needs a property of type 'a?op', which this reader does not know");
}

TEST(CleanApertureRect, PlacesTheApertureAboutTheOffsetCentre) {
  struct Row {
    const char* label;
    ClapFields clap;
    uint32_t width, height;
    std::optional<CropRect> expected;
  };
  // A side starts at (picture - aperture) / 2 + offset, rounded down at the end. With a width of
  // 81/2 = 40.5 the start is 11.75, so 11; using the rounded width of 40 would give 12. An offset
  // of 5/2 gives 18.5, so 18. Half a row above the top is -0.5 and is refused, not rounded to 0.
  // In the last row the offset is a hair beyond -0.5, so 31.5 falls just short of 31 and gives 30.
  const Row rows[] = {
      {"whole picture", aperture(64, 48), 64, 48, CropRect{0, 0, 64, 48}},
      {"centred", aperture(40, 30), 64, 48, CropRect{12, 9, 40, 30}},
      {"odd margin rounds down", aperture(41, 30), 64, 48, CropRect{11, 9, 41, 30}},
      {"negative offset", aperture(32, 16, -16, -16), 64, 48, CropRect{0, 0, 32, 16}},
      {"fractional offset", {32, 1, 16, 1, 5, 2, 0, 1}, 64, 48, CropRect{18, 16, 32, 16}},
      {"fractional size rounds down", {81, 2, 30, 1, 0, 1, 0, 1}, 64, 48, CropRect{11, 9, 40, 30}},
      {"right edge on the last column", aperture(32, 48, 16), 64, 48, CropRect{32, 0, 32, 48}},
      {"one column past the right edge", aperture(32, 48, 17), 64, 48, std::nullopt},
      {"half a row above the top", {64, 1, 40, 1, 0, 1, -9, 2}, 64, 48, std::nullopt},
      {"empty", {1, 2, 48, 1, 0, 1, 0, 1}, 64, 48, std::nullopt},
      {"largest fields", {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, INT32_MIN, 0xFFFFFFFF, 0, 1}, 64, 48, CropRect{30, 23, 1, 1}},
  };
  for (const auto& r : rows) {
    const Bytes box = clap(r.clap);
    // parseClap takes the content alone, so the 8-byte box header is skipped.
    auto fields = parseClap({box.data() + 8, box.size() - 8});
    ASSERT_TRUE(fields) << r.label;
    auto rect = cleanApertureRect(*fields, r.width, r.height);
    // Comparing presence first lets the refused rows stop at the next line and keeps the field
    // checks from dereferencing an empty optional.
    ASSERT_EQ(rect.has_value(), r.expected.has_value()) << r.label;
    if (!rect) continue;
    EXPECT_EQ(rect->left, r.expected->left) << r.label;
    EXPECT_EQ(rect->top, r.expected->top) << r.label;
    EXPECT_EQ(rect->width, r.expected->width) << r.label;
    EXPECT_EQ(rect->height, r.expected->height) << r.label;
  }
}

}  // namespace
}  // namespace z8::hif::tests
