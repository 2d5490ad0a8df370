// Writes the committed seeds of fuzz_picture_plan: one small file per layout and property the plan
// reads. Usage: make_plan_seeds DIR
#include <cstdio>
#include <string>

#include "z8/testing/heif_builder.h"

using namespace z8::testing;

// Each block describes one file through builder structs, and build() turns it into the bytes that
// writeFile stores. DIR is joined with a plain "/".
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  HvccFields main8;
  main8.profileIdc = 1;
  main8.bitDepthLuma = main8.bitDepthChroma = 8;
  // A copy of the 8-bit configuration with chroma format 0 (4:0:0), used below for the alpha
  // image, which has luma alone.
  HvccFields mono = main8;
  mono.chromaFormatIdc = 0;

  HeifFile single;
  single.items = {hevcItem(1, 64, 64, {{colrNclx(1, 13, 6, true)}, {clap()}, {irot(1)}, {imir(1)}}, main8)};
  writeFile(dir + "/single-geometry.heic", single.build());

  HeifFile grid;
  // The four 64 x 64 tiles cover 128 x 128, so the 100 x 100 output cuts through the right column
  // and the bottom row.
  grid.items = {gridItem(1, 2, 2, 100, 100, {{colrIcc("prof", Bytes(200, 0x11))}})};
  for (uint32_t i = 0; i < 4; ++i) grid.items.push_back(hevcItem(2 + i, 64, 64, {}, main8));
  grid.references = {{"dimg", 1, {2, 3, 4, 5}}};
  // The alpha item has the grid's output size, 100 x 100, not the size of a tile.
  grid.items.push_back(hevcItem(9, 100, 100, {{auxC("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha")}}, mono));
  grid.references.push_back({"auxl", 9, {1}});
  grid.references.push_back({"prem", 1, {9}});
  writeFile(dir + "/grid-icc-alpha.heic", grid.build());

  HeifFile overlay;
  // The first input starts 10 pixels left of the canvas; the second spans x 40 to 104 and so
  // passes the right edge at 100.
  overlay.items = {overlayItem(1, overlayDescriptor({0, 0, 0, 65535}, 100, 80, {{-10, 0}, {40, 30}})),
                   hevcItem(2, 64, 64, {}, main8), hevcItem(3, 64, 48, {}, main8)};
  overlay.references = {{"dimg", 1, {2, 3}}};
  writeFile(dir + "/overlay.heic", overlay.build());

  Av1cFields av1;
  av1.highBitdepth = true;
  HeifFile avif;
  avif.items = {av1Item(1, 64, 48, {{colrNclx(9, 16, 9, false)}, {pixi({10, 10, 10})}}, av1)};
  writeFile(dir + "/avif-10bit.avif", avif.build());
  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}
