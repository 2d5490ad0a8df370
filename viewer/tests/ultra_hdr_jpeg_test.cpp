/*
 * Builds small gain-map JPEGs in memory with the project's encoder and checks what readJpeg and
 * hdrOf make of them. makeUltraHdr returns the bytes together with the values that went in, so a
 * test can compare what is read with what was written; the refusal tests damage copies of such
 * bytes at places found by searching for text. Expected light is recomputed in double precision
 * from the decoded codes rather than from the pixels before encoding, so JPEG loss does not count
 * against the reader.
 */
#include "z8/view/ultra_hdr_jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "z8/colour/display_p3_icc.h"
#include "z8/encode/gain_map_jpeg.h"
#include "z8/view/frame_composition.h"
#include "z8/view/light.h"

namespace z8::view {
namespace {

// A small Ultra HDR JPEG as z8_host writes one: a grey ramp and a gain map rising to the right.
struct Made {
  std::vector<uint8_t> bytes;
  // Length of the primary JPEG and so the offset of the gain-map image. Searches that must hit the
  // gain map's own XMP start here, past the primary.
  uint64_t primaryBytes = 0;
  colour::GainMapValues values;
};

// `mapScale` 2 stores the map at half size per side.
Made makeUltraHdr(bool p3 = false, double gamma = 1, uint32_t mapScale = 1) {
  picture::RgbImage sdr;
  sdr.allocate(16, 8, 8);
  // The codes run from 8 at the left to 15 * 16 + 8 = 248 at the right, equal in the three
  // channels and the same in each row.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c) sdr.row(y)[3 * x + uint32_t(c)] = uint8_t(x * 16 + 8);
  picture::GreyImage map{16 / mapScale, 8 / mapScale, {}};
  map.bytes.resize(map.width * map.height);
  // The ramp stays within a byte: it ends at 15 * 17 = 255 at full size and at 7 * 17 * 2 = 238 at
  // half size.
  for (uint32_t y = 0; y < map.height; ++y)
    for (uint32_t x = 0; x < map.width; ++x) map.bytes[y * map.width + x] = uint8_t(x * 17 * mapScale);
  Made m;
  m.values = colour::gainMapValuesFor(-0.5f, 3.0f);
  // Set before encoding, so the file and the values returned for comparison carry the same gamma.
  m.values.gamma = gamma;
  Outcome<encode::JpegFile> file =
      encode::encodeGainMapJpeg(sdr, map, m.values, p3 ? &colour::displayP3IccProfile() : nullptr);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(file.ok());
  m.bytes = file.value().bytes;
  m.primaryBytes = file.value().primaryBytes;
  return m;
}

// Decodes an 8-bit sRGB code to linear light from 0 to 1. The ramp's first code, 8, is 0.0314 and
// takes the straight segment, giving about 0.0024; brighter codes take the power curve.
double srgb(uint8_t code) {
  const double v = code / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Overwrites the first occurrence in place. The lengths must match, or the segment lengths and
// image offsets stored in the file would no longer fit its bytes. A failed ASSERT leaves this
// helper alone, not the test that called it.
void replace(std::vector<uint8_t>& bytes, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(at, bytes.end()) << from;
  std::copy(to.begin(), to.end(), at);
}

TEST(UltraHdrJpeg, ReadsThePrimaryAndItsGainMapWithTheirValues) {
  for (bool p3 : {false, true}) {
    // Gamma 2 differs from the helper's default of 1, so the check below shows that the value
    // really comes from the file.
    const Made m = makeUltraHdr(p3, 2);
    Outcome<JpegImage> read = readJpeg(m.bytes);
    ASSERT_TRUE(read.ok()) << read.failure().message;
    const JpegImage& j = read.value();
    EXPECT_EQ(j.displayP3, p3);
    EXPECT_EQ(j.primary.width, 16u);
    EXPECT_EQ(j.primary.height, 8u);
    ASSERT_TRUE(j.gainMap);
    EXPECT_EQ(j.gainMap->components, 1);
    EXPECT_NEAR(j.gainMap->values.minLog2, m.values.minLog2, 1e-6);
    EXPECT_NEAR(j.gainMap->values.maxLog2, m.values.maxLog2, 1e-6);
    EXPECT_NEAR(j.gainMap->values.gamma, 2, 1e-6);
    EXPECT_NEAR(j.gainMap->values.offsetSdr, 1.0 / 64, 1e-6);
    EXPECT_NEAR(j.gainMap->values.capacityMax, m.values.capacityMax, 1e-6);
  }
}

// The gain-map namespace is found by its name, whatever prefix a writer binds it to.
TEST(UltraHdrJpeg, ReadsTheGainMapsValuesUnderAnotherPrefix) {
  Made m = makeUltraHdr();
  // Both prefixes have five letters, so no length in the file changes. The search starts after the
  // primary, and std::copy returns the position behind the replaced text, so the loop moves on
  // until no occurrence is left.
  const std::string from = "hdrgm", to = "gmhdr";
  for (auto at = m.bytes.begin() + std::ptrdiff_t(m.primaryBytes);
       (at = std::search(at, m.bytes.end(), from.begin(), from.end())) != m.bytes.end();)
    at = std::copy(to.begin(), to.end(), at);
  Outcome<JpegImage> read = readJpeg(m.bytes);
  ASSERT_TRUE(read.ok()) << read.failure().message;
  ASSERT_TRUE(read.value().gainMap);
  EXPECT_NEAR(read.value().gainMap->values.maxLog2, m.values.maxLog2, 1e-6);
}

// A large but finite boost (GainMapMax 16) gives light beyond the half range: the frame holds the
// largest half there, never an infinity; a field beyond what the format holds is refused.
TEST(UltraHdrJpeg, LargeGainMapValuesGiveFiniteFramesAndFieldsBeyondTheFormatAreRefused) {
  picture::RgbImage sdr;
  sdr.allocate(16, 8, 8);
  // White under the map's top code gets the full boost: 2^16 times 203 / 80 is about 166,000, well
  // above 65504, the largest finite half.
  std::fill(sdr.bytes.begin(), sdr.bytes.end(), uint8_t(255));
  picture::GreyImage map{16, 8, {}};
  map.bytes.assign(128, 255);
  colour::GainMapValues values = colour::gainMapValuesFor(0.0f, 16.0f);
  Outcome<encode::JpegFile> file = encode::encodeGainMapJpeg(sdr, map, values, nullptr);
  ASSERT_TRUE(file.ok());
  Outcome<JpegImage> read = readJpeg(file.value().bytes);
  ASSERT_TRUE(read.ok()) << read.failure().message;
  EXPECT_NEAR(read.value().gainMap->values.maxLog2, 16, 1e-6);
  const HalfFrame frame = composeHdrFrame(hdrOf(read.value()), {800, 600});
  size_t nonFinite = 0, largest = 0;
  // Halves are stored low byte first. Exponent bits that are all set (0x7C in the high byte) mean
  // infinity or NaN; the bytes FF 7B are 0x7BFF, which is 65504.
  for (size_t at = 0; at + 1 < frame.bytes.size(); at += 2) {
    nonFinite += (frame.bytes[at + 1] & 0x7C) == 0x7C;
    largest += frame.bytes[at] == 0xFF && frame.bytes[at + 1] == 0x7B;
  }
  EXPECT_EQ(nonFinite, 0u);
  // Without a sample at the limit, the finiteness check would pass even if the light had not
  // exceeded the range.
  EXPECT_GT(largest, 0u);
  std::vector<uint8_t> huge = file.value().bytes;
  // 1.0e+308 is still a finite double, so parsing the number is not enough to catch it. It also
  // has the eight characters of the text it replaces.
  replace(huge, "OffsetHDR=\"0.015625\"", "OffsetHDR=\"1.0e+308\"");
  Outcome<JpegImage> refused = readJpeg(huge);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().message,
            "its gain map's XMP gives hdrgm:OffsetHDR as \"1.0e+308\", beyond what the format holds");
}

TEST(UltraHdrJpeg, FullWeightLightIsTheFormatsEquationAtSdrWhite) {
  const Made m = makeUltraHdr();
  Outcome<JpegImage> read = readJpeg(m.bytes);
  ASSERT_TRUE(read.ok());
  const JpegImage& j = read.value();
  const LinearPicture hdr = hdrOf(j);
  const colour::GainMapValues& v = j.gainMap->values;
  // Both ends and the middle of row 3. The picture has three values a pixel and the map one, hence
  // the two ways of indexing.
  for (uint32_t x : {0u, 7u, 15u}) {
    const size_t i = (3 * 16 + x) * 3;
    const double sdr = srgb(j.primary.rgb[i]);
    const double code = j.gainMap->codes[3 * 16 + x];
    const double boost = v.minLog2 + (v.maxLog2 - v.minLog2) * code / 255;
    // The boost is in stops, hence exp2. The factor 203 / 80 puts SDR white at 203 nits on the
    // scRGB scale, where 1.0 is 80 nits.
    const double want = ((sdr + v.offsetSdr) * std::exp2(boost) - v.offsetHdr) * 203 / 80;
    EXPECT_NEAR(hdr.rgb[i], want, std::abs(want) * 1e-5) << x;
  }
  // The same file without its gain map is its primary at SDR white.
  JpegImage plain = j;
  plain.gainMap.reset();
  const double white = srgb(j.primary.rgb[0]) * 203 / 80;
  EXPECT_NEAR(hdrOf(plain).rgb[0], white, 1e-6);
}

TEST(UltraHdrJpeg, RefusesWhatItCannotReadWithTheReason) {
  const Made good = makeUltraHdr();
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<Case> cases;
  cases.push_back({"not a JPEG", {0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p'}, "it is not a JPEG"});
  cases.push_back({"ends in its segments", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 40),
                   "its JPEG segments end before the picture"});
  {
    std::vector<uint8_t> b = good.bytes;
    // The index segment loses its identifier while the primary's XMP still announces a gain map.
    replace(b, "MPF", "XPF");
    cases.push_back({"no index", b, "it names a gain map but has no readable multi-picture index"});
  }
  {
    // The primary stays whole and its index intact, but the file ends ten bytes into the image
    // that the index points to.
    std::vector<uint8_t> b(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(good.primaryBytes) + 10);
    cases.push_back({"gain map cut off", b, "its gain map lies outside the file"});
  }
  {
    std::vector<uint8_t> b = good.bytes;
    // The "- 1" drops the literal's terminating zero from the search. The text has 18 characters,
    // so at + 18 is the first character of the number.
    auto at = std::search(b.begin() + std::ptrdiff_t(good.primaryBytes), b.end(), std::begin("hdrgm:GainMapMax=\""),
                          std::end("hdrgm:GainMapMax=\"") - 1);
    ASSERT_NE(at, b.end());
    *(at + 18) = 'x';
    cases.push_back({"bad number", b, ""});
  }
  {
    std::vector<uint8_t> b = good.bytes;
    // Offset 6 is the G after "hdrgm:", so the attribute gets another name and the maximum counts
    // as absent.
    auto at = std::search(b.begin() + std::ptrdiff_t(good.primaryBytes), b.end(), std::begin("hdrgm:GainMapMax"),
                          std::end("hdrgm:GainMapMax") - 1);
    ASSERT_NE(at, b.end());
    *(at + 6) = 'X';
    cases.push_back({"no maximum", b, "its gain map's XMP gives no hdrgm:GainMapMax"});
  }
  {
    std::vector<uint8_t> b = good.bytes;
    // The space after "True" keeps the length of "False".
    replace(b, "BaseRenditionIsHDR=\"False\"", "BaseRenditionIsHDR=\"True\" ");
    cases.push_back({"HDR base", b, "its primary is the HDR rendition, which the viewer does not read"});
  }
  {
    std::vector<uint8_t> b = makeUltraHdr(true).bytes;
    const std::string icc("ICC_PROFILE");
    // The identifier and its zero take 12 bytes, the chunk number and count 2, and the profile's
    // size field 4. The flipped bit does not touch the colours, yet the profile must no longer
    // count as the toolkit's.
    auto at = std::search(b.begin(), b.end(), icc.begin(), icc.end());
    ASSERT_NE(at, b.end());
    *(at + 12 + 2 + 4) ^= 1;  // the profile's preferred CMM
    cases.push_back({"foreign profile", b,
                     "it carries a colour profile the viewer does not read (only sRGB and the toolkit's Display P3)"});
  }
  for (const Case& c : cases) {
    Outcome<JpegImage> read = readJpeg(c.bytes);
    ASSERT_FALSE(read.ok()) << c.label;
    EXPECT_EQ(read.failure().status, ExitStatus::refused) << c.label;
    // The wording is compared where a case states one; refusal and status are checked for each
    // case.
    if (*c.why) { EXPECT_EQ(read.failure().message, c.why) << c.label; }
  }
}

TEST(UltraHdrJpeg, AHalfSizeGainMapIsScaledUpBetweenItsPixelCentres) {
  const Made m = makeUltraHdr(false, 1, 2);
  Outcome<JpegImage> read = readJpeg(m.bytes);
  ASSERT_TRUE(read.ok());
  const JpegImage& j = read.value();
  ASSERT_EQ(j.gainMap->width, 8u);
  const LinearPicture hdr = hdrOf(j);
  const colour::GainMapValues& v = j.gainMap->values;
  auto at = [&](uint32_t column, uint32_t row) { return double(j.gainMap->codes[row * 8 + column]); };
  // Picture row 3 lies at map row 1.25; picture column x at map column x / 2 - 0.25, held at the edges.
  struct Case {
    // Column 3 lies at 1.25, a quarter of the way from map column 1 to 2. Columns 0 and 15 would
    // lie at -0.25 and 7.25 and are held at 0 and 7, so both neighbours are the same and the
    // fraction is 0.
    uint32_t x, c0, c1;
    double fu;
  } cases[] = {{0, 0, 0, 0}, {3, 1, 2, 0.25}, {15, 7, 7, 0}};
  for (const Case& c : cases) {
    const double code =
        0.75 * ((1 - c.fu) * at(c.c0, 1) + c.fu * at(c.c1, 1)) + 0.25 * ((1 - c.fu) * at(c.c0, 2) + c.fu * at(c.c1, 2));
    const double sdr = srgb(j.primary.rgb[(3 * 16 + c.x) * 3]);
    const double want =
        ((sdr + v.offsetSdr) * std::exp2(v.minLog2 + (v.maxLog2 - v.minLog2) * code / 255) - v.offsetHdr) * 203 / 80;
    EXPECT_NEAR(hdr.rgb[(3 * 16 + c.x) * 3], want, std::abs(want) * 1e-5) << c.x;
  }
}

}  // namespace
}  // namespace z8::view
