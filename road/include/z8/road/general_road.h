// The ordinary road for what the toolkit's programs refuse or cannot decode: the file's own reader
// plans the primary image, z8_picture_decode decodes its coded items in a child process, and the
// picture is assembled (grid, overlay), converted to R'G'B' with the matrix its colour names, and
// given its clean aperture, rotation and mirror in the file's order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/hif/picture_plan.h"
#include "z8/picture/image.h"
#include "z8/hif/cicp.h"

namespace z8::road {

// What the picture's samples are: an ICC profile's space (kept as bytes), or H.273 primaries and
// transfer; PQ and HLG are HDR and come as 16-bit samples, everything else as 8-bit.
struct GeneralColour {
  std::vector<uint8_t> icc;  // when not empty, the pixels are in this profile
  uint32_t primaries = hif::cicp::kPrimariesBt709;
  uint32_t transfer = hif::cicp::kTransferSrgb;
  uint32_t matrix = hif::cicp::kMatrixSmpte170;  // the matrix the samples were converted with
  bool fullRange = false;
  bool hdr() const {
    return icc.empty() && (transfer == hif::cicp::kTransferPq || transfer == hif::cicp::kTransferHlg);
  }
};

struct GeneralPicture {
  picture::RgbImage rgb;
  // The alpha image as coverage, one channel of rgb's depth and size, not premultiplied (a
  // premultiplied file's colour is divided back).
  std::optional<picture::RgbImage> alpha;
  GeneralColour colour;
  std::string coded;  // "8-bit 4:2:0 HEVC, grid of 48 tiles": what was decoded
};

struct GeneralOptions {
  std::string decoder;  // the path of z8_picture_decode
  unsigned threads = 1;
  double deadlineBaseSeconds = 30;
  double deadlineSecondsPerMegapixel = 1;
};

// The plan's coded inputs as z8_picture_decode requests (`Z8PICRQ1` records closed by `Z8PICEND`),
// each input's bitstream as that program takes it. Exposed for the tests.
std::vector<uint8_t> buildPictureRequests(std::span<const hif::CodedInput> inputs);

// The whole road over a file's bytes (at most 64 MiB): status 4 (refused) with a sentence for a
// file nothing here can decode; the decoder's failures as the toolkit's programs' are reported.
Outcome<GeneralPicture> decodeGeneral(std::span<const uint8_t> file, const GeneralOptions& options);

// The colour the samples are converted with and shown in, from the plan and the bitstream's own
// description (`vui*`: 2 where it says nothing): the nclx property first, then the bitstream,
// then sRGB with the BT.601 matrix, as common readers assume.
GeneralColour chooseColour(const hif::PlanColour& plan, uint32_t vuiPrimaries, uint32_t vuiTransfer, uint32_t vuiMatrix,
                           bool vuiFullRange);

}  // namespace z8::road
