// The four-character codes the readers and checks compare against.
#pragma once

#include <cstdint>

#include "z8/bytes.h"

namespace z8::hif::code {

// Boxes.
inline constexpr uint32_t kMeta = fourcc("meta");
inline constexpr uint32_t kPitm = fourcc("pitm");
// Holds bytes for extents of construction method 1, whose offsets count from the start of this
// box's content, not from the start of the file.
inline constexpr uint32_t kIdat = fourcc("idat");
inline constexpr uint32_t kIloc = fourcc("iloc");
inline constexpr uint32_t kIinf = fourcc("iinf");
inline constexpr uint32_t kInfe = fourcc("infe");
inline constexpr uint32_t kIref = fourcc("iref");
inline constexpr uint32_t kIprp = fourcc("iprp");
// The order of the boxes inside it sets the 1-based slots that `ipma` entries name.
inline constexpr uint32_t kIpco = fourcc("ipco");
inline constexpr uint32_t kIpma = fourcc("ipma");

// Item types.
inline constexpr uint32_t kGrid = fourcc("grid");
inline constexpr uint32_t kHvc1 = fourcc("hvc1");
inline constexpr uint32_t kHev1 = fourcc("hev1");
inline constexpr uint32_t kAv01 = fourcc("av01");
inline constexpr uint32_t kIovl = fourcc("iovl");
inline constexpr uint32_t kTmap = fourcc("tmap");
inline constexpr uint32_t kExif = fourcc("Exif");
inline constexpr uint32_t kMime = fourcc("mime");

// Reference types.
inline constexpr uint32_t kDimg = fourcc("dimg");
// Points from the auxiliary image to its master, the opposite way to `prem`, which points from the
// master to its alpha image.
inline constexpr uint32_t kAuxl = fourcc("auxl");
inline constexpr uint32_t kCdsc = fourcc("cdsc");
inline constexpr uint32_t kPrem = fourcc("prem");
inline constexpr uint32_t kThmb = fourcc("thmb");

// Properties and colour types.
inline constexpr uint32_t kColr = fourcc("colr");
inline constexpr uint32_t kNclx = fourcc("nclx");
inline constexpr uint32_t kProf = fourcc("prof");
// Letter case counts, as in `Exif` and `av1C`: the code is compared as a number, so "ricc" would
// be another type.
inline constexpr uint32_t kRicc = fourcc("rICC");
inline constexpr uint32_t kIrot = fourcc("irot");
inline constexpr uint32_t kImir = fourcc("imir");
inline constexpr uint32_t kClap = fourcc("clap");
inline constexpr uint32_t kAuxC = fourcc("auxC");
inline constexpr uint32_t kHvcC = fourcc("hvcC");
inline constexpr uint32_t kAv1C = fourcc("av1C");
inline constexpr uint32_t kIspe = fourcc("ispe");
inline constexpr uint32_t kPixi = fourcc("pixi");
inline constexpr uint32_t kMdcv = fourcc("mdcv");

// Both HEVC item types carry an `hvcC` configuration, so callers can treat them alike. `av01`
// needs its own comparison.
inline constexpr bool isHevcItem(uint32_t type) { return type == kHvc1 || type == kHev1; }

}  // namespace z8::hif::code
