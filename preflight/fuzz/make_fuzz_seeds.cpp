// Writes the committed fuzz seeds: small accepted and refused HDR files from the builder.
// Usage: make_fuzz_seeds DIR
#include <cstdio>
#include <string>

#include "hdr_fixtures.h"

using namespace z8::preflight::fixtures;

// Each seed is built in memory by a fixture helper, altered through its fields where needed, and
// turned into bytes by build(), so a change must come before that call. Any argument count but one
// ends with status 2.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  writeFile(dir + "/single.heic", singleImage(64, 32, {{nclxPq(true)}, {irot(1)}}).build());
  writeFile(dir + "/grid.heic", gridImage({}).build());
  writeFile(dir + "/grid-tile-colour.heic", gridImage({}, {}, {{nclxHlg()}}, rext422()).build());
  HeifFile inIdat = gridImage({1, 2, 1000, 512, 512, 512});
  inIdat.items[0].inIdat = true;
  inIdat.ilocLayout.baseOffsetSize = 4;
  writeFile(dir + "/grid-idat.heic", inIdat.build());
  // Only the encoding fields change from here on; the 64 by 64 image stays as singleImage made it.
  HeifFile v1 = singleImage(64, 64);
  v1.pitmVersion = 1;
  v1.iinfVersion = 1;
  v1.infeVersion = 3;
  v1.ipmaVersion = 1;
  v1.ipmaWideSlots = true;
  v1.ilocLayout = {2, 8, 8, 8, 4};
  v1.largeMdat = true;
  writeFile(dir + "/single-wide-fields.heic", v1.build());
  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}
