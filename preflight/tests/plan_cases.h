// The plan-mode table: every refusal and a set of accepted images with the exact line each
// prints. The process tests run the program on each row, the plan check tests run the checks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hdr_fixtures.h"

namespace z8::preflight::fixtures {

// Pairs HEIF files with the answer plan mode must give. Each row holds a function that builds its
// file on demand, so creating a table builds no images. A refusal row typically starts from an
// acceptable image and spoils one thing, through withPrimaryProps for single images or gridWith
// for grids, so that earlier checks pass and the named one decides. Refusal rows carry only the
// reason, which the function here turns into a line, while accepted rows carry the line whole.
inline std::string reject(const std::string& reason) { return "REJECT reason=" + reason + " native_decode=0\n"; }

// The text pointers refer to string literals, which live as long as the program. The functions
// capture nothing and build a new file at each call, so rows can run in any order and more than
// once.
struct RejectCase {
  const char* label;
  std::function<Bytes()> file;
  const char* reason;
};

// The list replaces the default PQ colour instead of adding to it: a row about something else must
// pass nclxPq() itself, or it may be refused for missing colour. hvcC and ispe are still there,
// ahead of these properties.
inline Bytes withPrimaryProps(std::vector<PropertyRef> extra) { return singleImage(64, 64, std::move(extra)).build(); }

// Starts from a grid that is item 1 (items[0]), with its descriptor as payload. In the default 2 x
// 2 shape its tiles are items 2 to 5, listed by references[0]. A tile's properties begin with hvcC
// at index 0 and ispe at index 1, and rows rely on those positions. By default the grid carries PQ
// and the tiles no colour.
inline Bytes gridWith(const std::function<void(HeifFile&)>& change, GridShape shape = {},
                      std::vector<PropertyRef> gridProps = {{nclxPq()}}, std::vector<PropertyRef> tileProps = {}) {
  HeifFile f = gridImage(shape, std::move(gridProps), std::move(tileProps));
  // Must run before build(), which turns the edited description into bytes.
  change(f);
  return f.build();
}

// The table is built at the first call and kept, so the returned reference stays valid. Rows with
// two faults fix the order of the checks: a mirrored primary without colour is refused for the
// transform, and an 8-bit tile of odd width for its format. When adding a row, keep the rest of
// the image acceptable, or an earlier check may answer instead.
inline const std::vector<RejectCase>& rejectCases() {
  // One case a line reads as a table.
  // clang-format off
  static const std::vector<RejectCase> cases = {
      {"garbage bytes", [] { return Bytes(64, 0xEE); }, "PARSE"},
      {"no primary item", [] { HeifFile f = singleImage(64, 64); f.primary = 0; return f.build(); }, "PARSE"},
      {"stray bytes after the last box",
       [] { HeifFile f = singleImage(64, 64); f.trailingBytes = Bytes(5, 0); return f.build(); }, "PARSE"},
      {"mirrored primary", [] { return withPrimaryProps({{nclxPq()}, {imir()}}); }, "PRIMARY_TRANSFORM_OR_AUX"},
      {"cropped primary", [] { return withPrimaryProps({{nclxPq()}, {clap()}}); }, "PRIMARY_TRANSFORM_OR_AUX"},
      {"primary with auxC", [] { return withPrimaryProps({{nclxPq()}, {auxC()}}); }, "PRIMARY_TRANSFORM_OR_AUX"},
      {"rotation code 4", [] { return withPrimaryProps({{nclxPq()}, {irot(4)}}); }, "PRIMARY_TRANSFORM_OR_AUX"},
      {"two irot on the primary", [] { return withPrimaryProps({{nclxPq()}, {irot(1)}, {irot(1)}}); },
       "PRIMARY_TRANSFORM_OR_AUX"},
      {"irot of two bytes", [] { return withPrimaryProps({{nclxPq()}, {box("irot", Bytes{1, 0})}}); },
       "PRIMARY_TRANSFORM_OR_AUX"},
      {"primary has an alpha plane",
       [] {
         HeifFile f = singleImage(64, 64);
         // The primary itself has no auxC here. The refusal has to come from the auxl reference
         // that ties this second item to it.
         f.items.push_back(hevcItem(2, 64, 64, {{auxC()}}));
         f.references = {{"auxl", 2, {1}}};
         return f.build();
       },
       "PRIMARY_TRANSFORM_OR_AUX"},
      {"single image without colr", [] { return withPrimaryProps({}); }, "PRIMARY_NOT_EXPLICIT_HDR"},
      {"ICC next to nclx", [] { return withPrimaryProps({{colrIcc()}, {nclxPq()}}); }, "PRIMARY_NOT_EXPLICIT_HDR"},
      {"BT.709 nclx", [] { return withPrimaryProps({{colrNclx(1, 1, 1, false)}}); }, "PRIMARY_NOT_EXPLICIT_HDR"},
      {"BT.2020 primaries with BT.709 matrix", [] { return withPrimaryProps({{colrNclx(9, 16, 1, false)}}); },
       "PRIMARY_NOT_EXPLICIT_HDR"},
      {"nclx reserved bits set",
       [] { return withPrimaryProps({{box("colr", ByteWriter().code("nclx").u16(9).u16(16).u16(9).u8(0x01).bytes())}}); },
       "PRIMARY_NOT_EXPLICIT_HDR"},
      {"12-byte nclx",
       [] { return withPrimaryProps({{box("colr", ByteWriter().code("nclx").u16(9).u16(16).u16(9).u8(0).u8(0).bytes())}}); },
       "PRIMARY_NOT_EXPLICIT_HDR"},
      {"two dimg references",
       [] { return gridWith([](HeifFile& f) { f.references.push_back(f.references[0]); }); }, "DUPLICATE_GRID_DIMG"},
      {"grid without dimg", [] { return gridWith([](HeifFile& f) { f.references.clear(); }); }, "GRID_TOPOLOGY"},
      {"grid descriptor of 7 bytes",
       [] { return gridWith([](HeifFile& f) { f.items[0].payload.resize(7); }); }, "GRID_TOPOLOGY"},
      {"grid descriptor version 1",
       [] { return gridWith([](HeifFile& f) { f.items[0].payload[0] = 1; }); }, "GRID_TOPOLOGY"},
      {"grid descriptor over 64 bytes",
       [] { return gridWith([](HeifFile& f) { f.items[0].payload.resize(65); }); }, "GRID_TOPOLOGY"},
      {"grid with zero output width",
       [] { return gridWith([](HeifFile& f) { f.items[0].payload = gridDescriptor(2, 2, 0, 600); }); },
       "GRID_TOPOLOGY"},
      {"dimg lists three of four tiles",
       [] { return gridWith([](HeifFile& f) { f.references[0].toItemIds.pop_back(); }); }, "GRID_TOPOLOGY"},
      {"wide grid descriptor of 11 bytes",
       [] { return gridWith([](HeifFile& f) { f.items[0].payload = gridDescriptor(2, 2, 1000, 600, true);
                                              // A wide descriptor has four single bytes and two
                                              // 32-bit sizes, 12 bytes in all; dropping one leaves
                                              // 11. The narrow form, with 16-bit sizes, takes 8.
                                              f.items[0].payload.pop_back(); }); },
       "GRID_TOPOLOGY"},
      {"17 x 16 grid",
       [] { return gridWith([](HeifFile&) {}, {16, 17, 8500, 8000, 512, 512}); }, "GRID_TOPOLOGY"},
      {"tile of another codec",
       [] { return gridWith([](HeifFile& f) { findItem(f, 3)->type = "av01"; }); }, "NOT_HEVC_TILE"},
      {"tile without item information",
       [] { return gridWith([](HeifFile& f) { findItem(f, 3)->noInfo = true; }); }, "NOT_HEVC_TILE"},
      {"tile listed twice",
       [] { return gridWith([](HeifFile& f) { f.references[0].toItemIds[3] = 2; }); }, "TILE_META_CONFLICT"},
      {"rotated tile",
       [] { return gridWith([](HeifFile& f) { findItem(f, 4)->properties.push_back({irot(1)}); }); },
       "TILE_META_CONFLICT"},
      {"tile with ICC colour",
       [] { return gridWith([](HeifFile& f) { findItem(f, 4)->properties.push_back({colrIcc()}); }); },
       "TILE_META_CONFLICT"},
      {"tile colour differs from the grid",
       [] { return gridWith([](HeifFile& f) { findItem(f, 5)->properties.push_back({nclxHlg()}); }); },
       "TILE_META_CONFLICT"},
      {"tile is the source of an auxl reference",
       [] { return gridWith([](HeifFile& f) { f.references.push_back({"auxl", 4, {9}}); }); }, "TILE_META_CONFLICT"},
      {"tile is one target of an auxl reference",
       [] { return gridWith([](HeifFile& f) { f.references.push_back({"auxl", 9, {8, 5, 7}}); }); },
       "TILE_META_CONFLICT"},
      {"tiles sharing a payload that only the first one's length field reads",
       [] {
         // Tiles 2 and 3 share one byte range but read it with different length fields. Tile 3
         // uses four bytes and passes. Tile 2 uses two, so a unit shorter than 65,536 bytes,
         // stored as 00 00 xx xx, begins with a length of zero. A range accepted for one tile
         // therefore cannot be taken as accepted for another.
         return gridWith([](HeifFile& f) {
           // Tile 2 has no payload of its own, so its extent starts at tile 3's payload.
           Item* two = findItem(f, 2);
           two->extents = {{0, findItem(f, 3)->payload.size(), 0}};
           two->payload.clear();
           HvccFields twoByteLengths;
           twoByteLengths.nalLengthSize = 2;
           two->properties[0] = {hvcC(twoByteLengths)};
           // Tile 3 comes first so that the range has already passed once when tile 2 is checked.
           f.references[0].toItemIds = {3, 2, 4, 5};
         });
       },
       "TILE_SAMPLE"},
      {"colourless grid with a colourless tile",
       [] {
         // Here the colour is on the tiles and not on the grid. It is their last property, so
         // pop_back() strips it from tile 5; three agreeing tiles are not enough.
         return gridWith([](HeifFile& f) { findItem(f, 5)->properties.pop_back(); }, {}, {}, {{nclxPq()}});
       },
       "TILE_NCLX_REQUIRED"},
      {"8-bit Main tile",
       [] { HvccFields c; c.profileIdc = 1; c.bitDepthLuma = c.bitDepthChroma = 8;
            // The PQ colour is passed explicitly because the codec fields come after it, and it
            // lets the image get past the colour check.
            return singleImage(64, 64, {{nclxPq()}}, c).build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"Main 10 with 4:2:2",
       [] { HvccFields c; c.chromaFormatIdc = 2; return singleImage(64, 64, {{nclxPq()}}, c).build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"range extensions with 4:2:0",
       [] { HvccFields c; c.profileIdc = 4; return singleImage(64, 64, {{nclxPq()}}, c).build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"hvcC without parameter sets",
       [] { HvccFields c; c.arrays = std::vector<HvccArray>{}; return singleImage(64, 64, {{nclxPq()}}, c).build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"tile without hvcC",
       [] { HeifFile f = singleImage(64, 64); f.items[0].properties.erase(f.items[0].properties.begin());
            // A missing hvcC gives the same reason as an unsupported one.
            return f.build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"tiles of mixed profile",
       [] { return gridWith([](HeifFile& f) { findItem(f, 3)->properties[0] = {hvcC(rext422())}; }); },
       "MIXED_TILE_HEVC_FORMAT"},
      {"tile of 8192 x 1954", [] { return singleImage(8192, 1954).build(); }, "TILE_GEOMETRY"},
      {"tile of odd width", [] { return singleImage(4001, 3000).build(); }, "TILE_GEOMETRY"},
      {"tile wider than 8192", [] { return singleImage(8194, 100).build(); }, "TILE_GEOMETRY"},
      {"tile without ispe",
       [] { HeifFile f = singleImage(64, 64); f.items[0].properties.erase(f.items[0].properties.begin() + 1);
            // Index 1 is ispe. hvcC stays in place, so the format check passes and the geometry
            // check is reached.
            return f.build(); },
       "TILE_GEOMETRY"},
      {"ispe of 8 bytes",
       [] { HeifFile f = singleImage(64, 64); f.items[0].properties[1] = {fullBox("ispe", 0, 0, Bytes(4, 1))};
            // Four bytes of version and flags plus these four make 8, where a full ispe has 12:
            // width and height take four each.
            return f.build(); },
       "TILE_GEOMETRY"},
      {"tiles of mixed size",
       [] { return gridWith([](HeifFile& f) { findItem(f, 5)->properties[1] = {ispe(512, 256)}; }); },
       "MIXED_TILE_DIMENSIONS"},
      {"tile data past the end of the file",
       [] { HeifFile f = singleImage(64, 64); f.items[0].extents = {{1000000, 16}}; return f.build(); },
       "TILE_SAMPLE"},
      {"tile payload with a zero-length unit",
       [] { HeifFile f = singleImage(64, 64); f.items[0].payload = Bytes{0, 0, 0, 0}; return f.build(); },
       "TILE_SAMPLE"},
      {"last column holds no output pixel",
       [] { return gridWith([](HeifFile&) {}, {16, 16, 7680, 8000, 512, 512}); }, "OUTPUT_GEOMETRY"},
      {"grid smaller than its tiles cover",
       [] { return gridWith([](HeifFile&) {}, {2, 2, 1100, 600, 512, 512}); }, "OUTPUT_GEOMETRY"},
      // The first failing check decides.
      {"mirrored primary without colour", [] { return withPrimaryProps({{imir()}}); }, "PRIMARY_TRANSFORM_OR_AUX"},
      {"8-bit tile of odd width",
       [] { HvccFields c; c.bitDepthLuma = 8; return singleImage(4001, 64, {{nclxPq()}}, c).build(); },
       "HDR_NOT_SUPPORTED_HEVC_10_BIT"},
      {"tile of mixed size and unreadable data",
       [] {
         return gridWith([](HeifFile& f) {
           // Tile 3 now differs in size from the others and tile 2 points past the end of the
           // file. The unreadable data is reported, not the mixed size.
           findItem(f, 3)->properties[1] = {ispe(256, 512)};
           findItem(f, 2)->extents = {{1000000, 16}};
         });
       },
       "TILE_SAMPLE"},
      {"output over 64,000,000 pixels",
       [] { return gridWith([](HeifFile&) {}, {16, 16, 8192, 8000, 512, 512}); }, "OUTPUT_GEOMETRY"},
  };
  // clang-format on
  return cases;
}

// The line is complete, with its newline. Its width and height are those before rotation: the row
// with irot(3) still prints 64 x 32.
struct AcceptCase {
  const char* label;
  std::function<Bytes()> file;
  const char* line;
};

// Several rows sit at a limit, with a refused partner in the other table. 8000 x 8000 is exactly
// 64,000,000 pixels, while 8192 x 8000 is 65,536,000. A tile of 8192 x 1952 has 15,990,784 pixels
// and passes; two more rows make 16,007,168 and fail. With 16 columns of 512, a width of 8000
// reaches into the last column, which starts at 7680; a width of 7680 leaves it empty.
inline const std::vector<AcceptCase>& acceptCases() {
  // One case a line reads as a table.
  // clang-format off
  static const std::vector<AcceptCase> cases = {
      {"single PQ full-range image", [] { return singleImage(4000, 3000, {{nclxPq(true)}}).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=4000 height=3000 cols=1 rows=1 tiles=1 nclx=9,16,9,1 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=4000 tile_height=3000 native_decode=0\n"},
      {"rotated HLG 4:2:2 image",
       [] { return singleImage(64, 32, {{nclxHlg()}, {irot(3)}}, rext422()).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=64 height=32 cols=1 rows=1 tiles=1 nclx=9,18,9,0 "
       "color_source=PRIMARY chroma_idc=2 hevc_profile=4 tile_width=64 tile_height=32 native_decode=0\n"},
      {"grid coloured by its tiles",
       [] { return gridImage({}, {}, {{nclxHlg(true)}}).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=1000 height=600 cols=2 rows=2 tiles=4 nclx=9,18,9,1 "
       "color_source=UNANIMOUS_TILES chroma_idc=1 hevc_profile=2 tile_width=512 tile_height=512 native_decode=0\n"},
      {"grid with its own colour and colourless tiles", [] { return gridImage({}).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=1000 height=600 cols=2 rows=2 tiles=4 nclx=9,16,9,0 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=512 tile_height=512 native_decode=0\n"},
      {"16 x 16 grid of 512 covering 8000 x 8000",
       [] { return gridImage({16, 16, 8000, 8000, 512, 512}).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=8000 height=8000 cols=16 rows=16 tiles=256 nclx=9,16,9,0 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=512 tile_height=512 native_decode=0\n"},
      {"wide grid descriptor past 65,535 pixels",
       [] {
         // Sixteen tiles of 4400 cover 70,400 and fifteen only 66,000, so the last column is
         // needed. The output is 63,000,000 pixels, under the limit.
         HeifFile f = gridImage({1, 16, 70000, 900, 4400, 900});
         // 70,000 does not fit in a 16-bit field, so the descriptor is replaced by the wide form
         // with the same shape.
         f.items[0].payload = gridDescriptor(1, 16, 70000, 900, true);
         return f.build();
       },
       "HDR_HEADER_PLAN_ONLY primary=1 width=70000 height=900 cols=16 rows=1 tiles=16 nclx=9,16,9,0 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=4400 tile_height=900 native_decode=0\n"},
      {"tile of 8192 x 1952", [] { return singleImage(8192, 1952).build(); },
       "HDR_HEADER_PLAN_ONLY primary=1 width=8192 height=1952 cols=1 rows=1 tiles=1 nclx=9,16,9,0 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=8192 tile_height=1952 native_decode=0\n"},
  };
  // clang-format on
  return cases;
}

}  // namespace z8::preflight::fixtures
