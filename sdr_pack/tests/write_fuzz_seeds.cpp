// Writes the fuzz target's seed files, a few small accepted and refused files, into a folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "sdr_fixtures.h"

using namespace z8::sdr_pack::fixtures;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // An existing folder is accepted; a failure to create one throws.
  std::filesystem::create_directories(dir);
  GridLayout rotated;
  // Colour and rotation go on the grid item and pixi on the tiles. The pixi depths of 10 must
  // agree with sdrConfig(10) below, and 1000x600 repeats GridLayout's default image size.
  rotated.gridProperties = {nclx(1, 13, 5, true), {z8::testing::irot(1)}, {z8::testing::ispe(1000, 600)}};
  rotated.tileProperties = {{z8::testing::pixi({10, 10, 10})}};
  rotated.config = sdrConfig(10);
  // Two rows of 301 make 602 and two columns of 512 make 1024, so the odd-height tiles fill the
  // image exactly.
  GridLayout chroma422 = {2, 2, 512, 301, 1024, 602};
  chroma422.config = sdrConfig(8, 2);
  HeifFile inIdat = sdrImage(64, 64);
  // Must be set before build() is called on this file in the table below.
  inIdat.items[0].inIdat = true;
  const std::pair<const char*, Bytes> seeds[] = {
      {"single_8bit.heic", sdrImage(64, 64).build()},
      {"single_idat.heic", inIdat.build()},
      {"grid_2x2.heic", sdrGrid().build()},
      {"grid_rotated_10bit.heic", sdrGrid(rotated).build()},
      {"grid_422_odd_height.heic", sdrGrid(chroma422).build()},
      {"strict_data_reference.heic", fileWithDataReferenceIndex(1)},
      {"no_colour.heic", sdrImage(64, 64, {}).build()},
  };
  for (const auto& [name, bytes] : seeds) z8::testing::writeFile(dir + "/" + name, bytes);
  return 0;
}
