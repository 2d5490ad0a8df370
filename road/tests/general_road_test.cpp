// The general road's pieces in process: the colour it chooses, the matrices of H.273, and the
// requests it sends z8_picture_decode.
#include "z8/road/general_road.h"

#include <gtest/gtest.h>

#include "z8/colour/matrix_coefficients.h"
#include "z8/hif/codes.h"
#include "z8/testing/heif_builder.h"
#include "z8/wire/picture_decode.h"

namespace z8::road {
namespace {

using z8::testing::Bytes;

// Primaries, transfer and matrix are settled one by one: an nclx value other than 2 wins, a 2
// gives way to the bitstream's value, and a 2 there as well gives the defaults 1, 13 and 6. The
// range flag has no unspecified value, so an nclx that is present decides it even when its other
// three fields are 2.
TEST(ChooseColour, TakesTheNclxThenTheBitstreamThenSrgbWithBt601) {
  struct Row {
    const char* label;
    std::optional<hif::Nclx> nclx;
    bool icc;
    uint32_t vuiPrimaries, vuiTransfer, vuiMatrix;
    bool vuiFull;
    uint32_t primaries, transfer, matrix;
    bool full;
  };
  const Row rows[] = {
      {"nclx over the bitstream", hif::Nclx{1, 13, 6, 1}, false, 9, 16, 9, false, 1, 13, 6, true},
      {"nclx limited over a full bitstream", hif::Nclx{12, 13, 1, 0}, false, 2, 2, 2, true, 12, 13, 1, false},
      {"unspecified nclx fields from the bitstream", hif::Nclx{2, 2, 2, 0}, false, 9, 18, 9, true, 9, 18, 9, false},
      {"no property: the bitstream", std::nullopt, false, 9, 16, 9, true, 9, 16, 9, true},
      {"nothing anywhere: sRGB and BT.601", std::nullopt, false, 2, 2, 2, false, 1, 13, 6, false},
      {"an ICC profile alone: the bitstream's matrix", std::nullopt, true, 2, 2, 1, false, 1, 13, 1, false},
  };
  const Bytes profile(40, 7);
  for (const auto& r : rows) {
    hif::PlanColour plan;
    plan.nclx = r.nclx;
    // The plan holds a pointer and a size, so the profile is declared outside the loop and
    // outlives each plan.
    if (r.icc) plan.icc = hif::IccProfile{hif::code::kProf, {profile.data(), profile.size()}};
    GeneralColour c = chooseColour(plan, r.vuiPrimaries, r.vuiTransfer, r.vuiMatrix, r.vuiFull);
    EXPECT_EQ(c.primaries, r.primaries) << r.label;
    EXPECT_EQ(c.transfer, r.transfer) << r.label;
    EXPECT_EQ(c.matrix, r.matrix) << r.label;
    EXPECT_EQ(c.fullRange, r.full) << r.label;
    EXPECT_EQ(c.icc, r.icc ? profile : Bytes{}) << r.label;
    // HDR means a PQ (16) or HLG (18) transfer with no ICC profile present.
    EXPECT_EQ(c.hdr(), !r.icc && (r.transfer == 16 || r.transfer == 18)) << r.label;
  }
}

TEST(MatrixFor, GivesTheTablesWeightsAndDerivesTheChromaticityOnes) {
  // An empty kind means that no matrix is expected for the pair. The primaries matter for codes 12
  // and 13, whose weights are derived from them; code 12 with primaries 2 has nothing to derive
  // from and gives none.
  struct Row {
    uint32_t matrix, primaries;
    std::optional<colour::YcbcrMatrix::Kind> kind;
    double kr, kb;
  };
  using Kind = colour::YcbcrMatrix::Kind;
  const Row rows[] = {
      {0, 1, Kind::identity, 0, 0},
      {1, 1, Kind::weights, 0.2126, 0.0722},
      {4, 1, Kind::weights, 0.30, 0.11},
      {5, 1, Kind::weights, 0.299, 0.114},
      {6, 1, Kind::weights, 0.299, 0.114},
      {7, 1, Kind::weights, 0.212, 0.087},
      {8, 1, Kind::ycgco, 0, 0},
      {9, 1, Kind::weights, 0.2627, 0.0593},
      {10, 9, Kind::weights, 0.2627, 0.0593},
      // Derived from BT.709's and BT.2020's primaries they are those matrices; from Display P3's,
      // its luminances of red and blue.
      {12, 1, Kind::weights, 0.2126, 0.0722},
      {12, 9, Kind::weights, 0.2627, 0.0593},
      {13, 12, Kind::weights, 0.2290, 0.0793},
      {2, 1, std::nullopt, 0, 0},
      {3, 1, std::nullopt, 0, 0},
      {14, 1, std::nullopt, 0, 0},
      {12, 2, std::nullopt, 0, 0},
  };
  for (const auto& r : rows) {
    auto m = colour::matrixFor(r.matrix, r.primaries);
    // Both sides must agree on whether there is a matrix, so the skip below is reached only when
    // none was expected.
    ASSERT_EQ(m.has_value(), r.kind.has_value()) << r.matrix << "/" << r.primaries;
    if (!m) continue;
    EXPECT_EQ(m->kind, *r.kind) << r.matrix;
    // The tolerance covers the rounding of the table: deriving from BT.709's primaries gives a red
    // weight near 0.21264, where the table says 0.2126.
    EXPECT_NEAR(m->kr, r.kr, 2e-4) << r.matrix << "/" << r.primaries;
    EXPECT_NEAR(m->kb, r.kb, 2e-4) << r.matrix << "/" << r.primaries;
  }
}

TEST(BuildPictureRequests, SendsEachItemAsTheDecoderTakesIt) {
  const Bytes hvcc = z8::testing::hvcCContent();  // units 40 01 0C 01, 42 01 01 02, 44 01 C0 F7
  // This is a four-byte length of 3 followed by the unit's 3 bytes, 7 bytes in all.
  const Bytes slice = z8::testing::lengthPrefixed({Bytes{0x26, 0x01, 0xAA}}, 4);
  const Bytes av1c = z8::testing::av1CContent([] {
    z8::testing::Av1cFields f;
    f.configObus = {0x0A, 0x01, 0x55};
    return f;
  }());
  const Bytes obus = {0x32, 0x01, 0x66};
  hif::CodedInput hevc;
  hevc.codec = hif::Codec::hevc;
  hevc.config = {hvcc.data(), hvcc.size()};
  hevc.width = 64, hevc.height = 48;
  // The cut after 2 bytes falls inside the length prefix itself, so the extents have to be treated
  // as one run of bytes before any length is read.
  hevc.payload = {{slice.data(), 2}, {slice.data() + 2, slice.size() - 2}};  // a unit across two extents
  hif::CodedInput av1;
  av1.codec = hif::Codec::av1;
  av1.config = {av1c.data(), av1c.size()};
  av1.width = 16, av1.height = 8;
  av1.payload = {{obus.data(), obus.size()}};
  const hif::CodedInput inputs[] = {hevc, av1};
  const Bytes got = buildPictureRequests(inputs);
  // Each request carries a codec number, width, height and byte count. For HEVC, the three
  // parameter sets and the slice each get a start code in place of a length: 3 x 8 + 7 = 31 bytes.
  // For AV1, the configuration's units go ahead of the payload unchanged: 3 + 3 = 6 bytes.
  const Bytes want = z8::testing::concat({
      z8::testing::ByteWriter().text("Z8PICRQ1", false).u32(1).u32(64).u32(48).u32(31).bytes(),
      {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0, 0, 0, 1, 0x42, 0x01, 0x01, 0x02, 0, 0, 0, 1, 0x44, 0x01, 0xC0, 0xF7},
      {0, 0, 0, 1, 0x26, 0x01, 0xAA},
      z8::testing::ByteWriter().text("Z8PICRQ1", false).u32(2).u32(16).u32(8).u32(6).bytes(),
      {0x0A, 0x01, 0x55, 0x32, 0x01, 0x66},
      z8::testing::ByteWriter().text("Z8PICEND", false).bytes(),
  });
  EXPECT_EQ(got, want);

  hif::CodedInput broken = hevc;
  // The prefix still promises 3 bytes but only 2 follow, and the result must then be empty, not a
  // partial request.
  broken.payload = {{slice.data(), slice.size() - 1}};  // the unit's last byte missing
  EXPECT_TRUE(buildPictureRequests({&broken, 1}).empty());
}

}  // namespace
}  // namespace z8::road
