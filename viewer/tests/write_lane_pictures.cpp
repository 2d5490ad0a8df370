// Writes the pictures the Wine lane opens in z8_view.exe, under the names it looks for, into the
// folder given: phone-grid.heic, a picture both checks refuse (an 8-bit 2 x 2 grid cropped to
// 120 x 100, nclx 1/13/6 in limited range) with a phone's Exif, which the general road shows.
#include <cstdio>
#include <string>

#include "metadata_fixture.h"
#include "z8/testing/coded_picture.h"
#include "z8/testing/heif_builder.h"
#include "z8/testing/hevc_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: z8_view_write_lane_pictures FOLDER\n");
    return 2;
  }
  namespace t = z8::testing;
  t::HeifFile grid;
  grid.items = {t::gridItem(1, 2, 2, 120, 100, {{t::colrNclx(1, 13, 6, false)}})};
  for (uint32_t i = 0; i < 4; ++i)
    grid.items.push_back(t::pictureItem(2 + i, t::firstCodedPicture(t::hevcFixture("main_420_8bit_64x64").annexB)));
  grid.references = {{"dimg", 1, {2, 3, 4, 5}}};
  t::addMetadataItems(grid, 1,
                      t::exifItemPayload(t::exifTiff({.make = "Apple", .model = "iPhone XR", .orientation = 1})), "");
  t::writeFile(std::string(argv[1]) + "/phone-grid.heic", grid.build());
  return 0;
}
