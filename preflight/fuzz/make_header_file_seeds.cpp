// Writes the committed seeds of fuzz_header_file: small files from the builder that reach the
// meta copy, the idat descriptor read, 64-bit headers and a refusal.
// Usage: make_header_file_seeds DIR
#include <cstdio>
#include <string>

#include "hdr_fixtures.h"

using namespace z8::preflight::fixtures;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  writeFile(dir + "/single.heic", singleImage(64, 32, {{nclxPq(true)}}).build());

  HeifFile inIdat = gridImage({});
  inIdat.items[0].inIdat = true;
  writeFile(dir + "/grid-idat.heic", inIdat.build());

  HeifFile wide = singleImage(64, 64);
  wide.largeMdat = true;
  wide.extraMetaChildren = {largeBox("free", Bytes(4, 0))};
  wide.trailingBoxes = {openBox("free", Bytes(8, 0))};
  writeFile(dir + "/large-headers.heic", wide.build());

  HeifFile stray = singleImage(64, 64);
  stray.trailingBytes = Bytes(5, 0);
  writeFile(dir + "/stray-bytes.heic", stray.build());

  std::printf("seeds written to %s\n", dir.c_str());
  return 0;
}
