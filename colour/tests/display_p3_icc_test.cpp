/*
 * Reads the built-in Display P3 profile back from its raw bytes and checks the header, tag table,
 * colorants and tone curve. The helpers decode big-endian fields at a byte offset without a bounds
 * check, so the size assertion comes before the first read. The tag table then becomes a map from
 * signature to offset and size, through which the later checks find their data.
 */
#include "z8/colour/display_p3_icc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace z8::colour {
namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// The cast to int32_t carries the sign: 0xFFFF8000 reads as -32768 / 65536 = -0.5, where unsigned
// it would be 65535.5. The red colorant's negative Z needs this.
double s15f16(const std::vector<uint8_t>& b, size_t at) { return int32_t(be32(b, at)) / 65536.0; }
std::string four(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + long(at), b.begin() + long(at) + 4);
}

TEST(DisplayP3Profile, IsAWellFormedDisplayProfile) {
  const auto& p = displayP3IccProfile();
  // 128 header bytes plus the four-byte tag count read at offset 128.
  ASSERT_GE(p.size(), 132u);
  EXPECT_EQ(be32(p, 0), p.size());
  EXPECT_EQ(p.size() % 4, 0u);
  EXPECT_EQ(be32(p, 8), 0x04300000u);
  EXPECT_EQ(four(p, 12), "mntr");
  EXPECT_EQ(four(p, 16), "RGB ");
  EXPECT_EQ(four(p, 20), "XYZ ");
  EXPECT_EQ(four(p, 36), "acsp");
  const uint32_t count = be32(p, 128);
  std::map<std::string, std::pair<uint32_t, uint32_t>> tags;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 132 + 12 * size_t(i);
    tags[four(p, e)] = {be32(p, e + 4), be32(p, e + 8)};
    // Added in 64 bits, since a 32-bit sum could wrap and pass.
    EXPECT_LE(uint64_t(be32(p, e + 4)) + be32(p, e + 8), p.size()) << four(p, e);
    EXPECT_EQ(be32(p, e + 4) % 4, 0u) << four(p, e);
  }
  for (const char* required : {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "chad"})
    EXPECT_TRUE(tags.count(required)) << required;
  EXPECT_EQ(four(p, tags["desc"].first), "mluc");
  // Equal offset and size mean the channels share one curve, so checking rTRC's parameters below
  // covers all three.
  EXPECT_EQ(tags["rTRC"], tags["gTRC"]);
  EXPECT_EQ(tags["rTRC"], tags["bTRC"]);

  // Colorants of Display P3 adapted to D50, as published (for example in the profile that
  // colour-managed systems ship): within the precision of the fixed-point encoding.
  struct Row {
    const char* tag;
    double x, y, z;
  } colorants[] = {
      {"rXYZ", 0.5151, 0.2412, -0.0011},
      {"gXYZ", 0.2920, 0.6922, 0.0419},
      {"bXYZ", 0.1571, 0.0666, 0.7841},
      {"wtpt", 0.9642, 1.0000, 0.8249},
  };
  double sum[3] = {0, 0, 0};
  for (const auto& c : colorants) {
    size_t at = tags[c.tag].first;
    EXPECT_EQ(four(p, at), "XYZ ") << c.tag;
    EXPECT_NEAR(s15f16(p, at + 8), c.x, 2e-4) << c.tag;
    EXPECT_NEAR(s15f16(p, at + 12), c.y, 2e-4) << c.tag;
    EXPECT_NEAR(s15f16(p, at + 16), c.z, 2e-4) << c.tag;
    // Takes in rXYZ, gXYZ and bXYZ but leaves out wtpt, whose second letter is 't'.
    if (c.tag[1] == 'X')
      for (int i = 0; i < 3; ++i) sum[i] += s15f16(p, at + 8 + 4 * size_t(i));
  }
  // Full red, green and blue together are the connection space's white.
  EXPECT_NEAR(sum[0], 0.9642, 3.0 / 65536);
  EXPECT_NEAR(sum[1], 1.0, 3.0 / 65536);
  EXPECT_NEAR(sum[2], 0.8249, 3.0 / 65536);

  // The sRGB curve: parametric function 3 with g 2.4, a 1/1.055, b 0.055/1.055, c 1/12.92, d 0.04045.
  size_t trc = tags["rTRC"].first;
  EXPECT_EQ(four(p, trc), "para");
  EXPECT_EQ(p[trc + 9], 3);
  const double expected[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(s15f16(p, trc + 12 + 4 * size_t(i)), expected[i], 1.0 / 65536) << i;
}

}  // namespace
}  // namespace z8::colour
