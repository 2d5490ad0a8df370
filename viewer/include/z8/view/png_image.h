// The PNGs the viewer opens, z8_host's among them: an HDR PNG (16-bit, cICP BT.2100 PQ or HLG)
// or an SDR one (sRGB, BT.709 by cICP, or the toolkit's Display P3 profile), read with libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/view/picture.h"
#include "z8/hif/cicp.h"

namespace z8::view {

struct PngImage {
  uint32_t width = 0, height = 0;
  int bitDepth = 8;           // of the file
  uint32_t transfer = 13;     // cICP's transfer (16 PQ, 18 HLG, 1 BT.709), 13 (sRGB) without one
  bool displayP3 = false;     // the toolkit's Display P3 profile
  std::vector<uint16_t> rgb;  // R, G, B codes: 16-bit for PQ and HLG, else 8-bit
  bool hdr() const { return transfer == hif::cicp::kTransferPq || transfer == hif::cicp::kTransferHlg; }
};

bool looksLikePng(std::span<const uint8_t> bytes);

// Fails (status refused) with a sentence naming what the viewer cannot read.
Outcome<PngImage> readPng(std::span<const uint8_t> bytes);

}  // namespace z8::view
