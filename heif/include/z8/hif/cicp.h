// Colour code points of ITU-T H.273, as an `nclx` property, a coded picture's VUI and the streams
// between the programs carry them, and PNG's cICP chunk writes them. Named once here, for every
// folder that compares or writes one.
#pragma once

#include <cstdint>

namespace z8::hif::cicp {

// Colour primaries.
inline constexpr uint16_t kPrimariesBt709 = 1;
inline constexpr uint16_t kPrimariesBt2020 = 9;
inline constexpr uint16_t kPrimariesDisplayP3 = 12;  // SMPTE EG 432-1: P3 primaries, D65 white

// Transfer characteristics.
inline constexpr uint16_t kTransferBt709 = 1;
inline constexpr uint16_t kTransferSrgb = 13;  // IEC 61966-2-1
inline constexpr uint16_t kTransferPq = 16;    // SMPTE ST 2084, BT.2100 PQ
inline constexpr uint16_t kTransferHlg = 18;   // ARIB STD-B67, BT.2100 HLG

// Matrix coefficients.
inline constexpr uint16_t kMatrixIdentity = 0;  // R'G'B' coded as they are (cICP requires it)
inline constexpr uint16_t kMatrixBt709 = 1;
inline constexpr uint16_t kMatrixBt601 = 5;     // BT.470 System B, G: BT.601 625 lines
inline constexpr uint16_t kMatrixSmpte170 = 6;  // SMPTE 170M: BT.601 525 lines, the same weights
inline constexpr uint16_t kMatrixBt2020 = 9;    // non-constant luminance

}  // namespace z8::hif::cicp
