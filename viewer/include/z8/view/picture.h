// The pictures the viewer shows: the HDR picture in linear light and the SDR picture drawn when
// the pane refuses, and what the viewer knows about the file they came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z8::view {

// Linear scRGB: BT.709 primaries, 1.0 = 80 cd/m2, three floats a pixel, row by row. Components
// may be negative (colours outside BT.709) or above 1 (highlights).
struct LinearPicture {
  uint32_t width = 0, height = 0;
  std::vector<float> rgb;
};

// sRGB-encoded BT.709 codes, three bytes a pixel, row by row, as GDI draws them.
struct SdrPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// One line of the information panel: "Colour", "BT.2100 PQ, BT.2020 primaries".
struct Fact {
  std::string label, value;
  friend bool operator==(const Fact&, const Fact&) = default;
};

struct ShownImage {
  LinearPicture hdr;
  std::optional<SdrPicture> sdr;  // none when it could not be made
  std::string sdrMissing;         // why there is no SDR picture, a whole sentence
  std::string what;               // what the picture is, for the status line ("HDR PQ, 240 x 176")
  bool hdrSource = false;         // light beyond SDR white: an HDR signal, or a gain map
  std::vector<Fact> facts;        // what the file is and the road it took, with the programs' tokens
};

}  // namespace z8::view
