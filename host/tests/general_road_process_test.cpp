// The general road end to end: files both programs refuse (or z8_hevc_decode cannot decode) built
// from the committed x265 and libaom pictures, converted by z8_host and compared with a conversion
// written here: the planes z8_picture_decode returns for the bare bitstream, the H.273 equations
// with the matrix's own constants, and the geometry in the standard's order.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <cstring>

#include "host_test_support.h"
#include "png_reader.h"
#include "z8/colour/colour_conversion.h"
#include "z8/colour/display_p3_icc.h"
#include "z8/testing/av1_fixtures.h"
#include "z8/testing/hevc_fixtures.h"
#include "z8/wire/picture_decode.h"

namespace z8::testing {
namespace {

#ifdef Z8_PATH_Z8_PICTURE_DECODE
// Null when the build gives no path for the decoder; SetUp then skips the test before anything
// tries to run it.
const char* kPictureDecoder = Z8_PATH_Z8_PICTURE_DECODE;
#else
const char* kPictureDecoder = nullptr;
#endif

// A decoded picture's planes, as the decoder hands them over.
struct Planes {
  wire::PictureFrameHeader header;
  // Samples are widened to 32 bits whatever size the decoder sends. Monochrome leaves planes 1 and
  // 2 empty, so convert must not sample them.
  std::vector<uint32_t> plane[3];
  uint32_t width[3] = {}, height[3] = {};
};

// Runs the picture decoder by itself on a bare bitstream: header, payload and end marker go in on
// stdin, and the answer is read from stdout as a frame header followed by the planes. Failures are
// recorded with EXPECT, so the caller still gets a Planes back.
Planes decodeAlone(uint32_t codec, uint32_t width, uint32_t height, const Bytes& payload) {
  std::vector<uint8_t> request;
  wire::appendPictureRequest(request, {codec, width, height, uint32_t(payload.size())});
  request.insert(request.end(), payload.begin(), payload.end());
  wire::appendMagic(request, wire::kPictureEndMarker);
  ProcessOptions options;
  options.stdinBytes.assign(request.begin(), request.end());
  ProcessResult r = runProcess({kPictureDecoder}, options);
  EXPECT_EQ(r.exitStatus, 0);
  Planes p;
  // The cursor starts behind the magic, where the frame header's fields begin.
  ByteCursor c(reinterpret_cast<const uint8_t*>(r.out.data()), wire::kMagicBytes, r.out.size());
  EXPECT_TRUE(wire::readFields(c, wire::kPictureFrameFields, p.header));
  wire::PicturePlanes layout;
  // The number of planes and their sizes follow from the header alone, so this has to come before
  // any sample is read.
  EXPECT_TRUE(wire::picturePlanes(p.header.width, p.header.height, p.header.chroma, p.header.sampleSize, layout));
  for (uint32_t k = 0; k < layout.count; ++k) {
    p.width[k] = layout.width[k];
    p.height[k] = layout.height[k];
    for (uint64_t i = 0; i < uint64_t(layout.width[k]) * layout.height[k]; ++i)
      p.plane[k].push_back(p.header.sampleSize == 1 ? c.u8() : uint32_t(c.u8()) | uint32_t(c.u8()) << 8);
  }
  EXPECT_TRUE(c.ok());
  return p;
}

// An RGB picture in row order, held as unrounded fractions. Scaling is left to expectPixels, so
// one Expected serves both 8-bit and 16-bit PNGs.
struct Expected {
  uint32_t width = 0, height = 0;
  std::vector<double> rgb;  // three per pixel, in [0, 1]
  double at(uint32_t x, uint32_t y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

// H.273: E'Y, E'PB, E'PR from the codes, then R', G', B' from Kr and Kb (or G', B', R' as coded for
// the identity matrix). Chroma is upsampled with the toolkit's taps, which its own tests prove.
Expected convert(const Planes& p, uint32_t matrix, bool full) {
  const uint32_t w = p.header.width, h = p.header.height, depth = p.header.bitDepth;
  // Limited-range limits are given for 8 bits and scaled by s. At 10 bits s is 4 and top is 1023,
  // so luma 64 gives 0 and 940 gives (940 - 64) / 876 = 1.
  const double s = std::ldexp(1.0, int(depth) - 8), top = std::ldexp(1.0, int(depth)) - 1;
  auto luma = [&](double v) { return full ? v / top : (v - 16 * s) / (219 * s); };
  // Chroma is centred on zero: at 10 bits limited range, 512 gives 0 and 960 gives 448 / 896 =
  // 0.5.
  auto chroma = [&](double v) {
    return full ? (v - std::ldexp(1.0, int(depth) - 1)) / top : (v - 128 * s) / (224 * s);
  };
  // Both stay 0 for the identity matrix, whose branch below does not use them.
  double kr = 0, kb = 0;
  switch (matrix) {
    case 1: kr = 0.2126, kb = 0.0722; break;
    case 6: kr = 0.299, kb = 0.114; break;
    case 9: kr = 0.2627, kb = 0.0593; break;
    default: break;
  }
  const uint32_t chromaKind = p.header.chroma;
  std::vector<colour::ChromaTap> across, down;
  if (chromaKind == 420 || chromaKind == 422) across = colour::horizontalTaps(w, p.width[1], p.header.chromaLocation);
  if (chromaKind == 420) down = colour::verticalTaps(h, p.height[1], p.header.chromaLocation);
  // Gives the chroma code at a luma position, still unscaled. 4:4:4 reads it directly, 4:2:2
  // blends two columns, and 4:2:0 also blends two such rows. The weights add up to 4: near 100,
  // far 120 and farWeight 1 give (3 * 100 + 120) / 4 = 105.
  auto sample = [&](int k, uint32_t x, uint32_t y) -> double {
    auto at = [&](uint32_t cx, uint32_t cy) { return double(p.plane[k][size_t(cy) * p.width[k] + cx]); };
    auto row = [&](uint32_t cy) {
      // The across table is empty for 4:4:4, so this return has to come before it is indexed.
      if (chromaKind == 444) return at(x, cy);
      const colour::ChromaTap& t = across[x];
      return ((4.0 - t.farWeight) * at(t.near, cy) + t.farWeight * at(t.far, cy)) / 4;
    };
    if (chromaKind != 420) return row(y);
    const colour::ChromaTap& t = down[y];
    return ((4.0 - t.farWeight) * row(t.near) + t.farWeight * row(t.far)) / 4;
  };
  Expected e{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const double yv = luma(p.plane[0][size_t(y) * w + x]);
      double r = yv, g = yv, b = yv;
      if (chromaKind != 400 && matrix == 0) {
        // Here the planes hold G, B and R in that order. All three are scaled as luma, with no
        // centre taken off.
        g = yv, b = luma(sample(1, x, y)), r = luma(sample(2, x, y));
      } else if (chromaKind != 400) {
        const double cb = chroma(sample(1, x, y)), cr = chroma(sample(2, x, y));
        // Red and blue come first because green is solved from them, out of Y = Kr R + Kg G + Kb B
        // with Kg = 1 - Kr - Kb. For matrix 1 the factor of cr is 2 * (1 - 0.2126) = 1.5748.
        r = yv + 2 * (1 - kr) * cr;
        b = yv + 2 * (1 - kb) * cb;
        g = (yv - kr * r - kb * b) / (1 - kr - kb);
      }
      // Some code combinations lie outside the RGB cube, and a PNG sample cannot hold them, so
      // they are clamped here too.
      for (double v : {r, g, b}) e.rgb.push_back(std::clamp(v, 0.0, 1.0));
    }
  return e;
}

// The standard's geometry, each step written out as it reads.
Expected crop(const Expected& in, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
  Expected out{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) out.rgb.push_back(in.at(left + x, top + y, c));
  return out;
}
// The output's top row is the input's right column read downwards: output (0, 0) takes input
// (width - 1, 0). Width and height change places, so 40x30 becomes 30x40.
Expected rotateAnticlockwise(const Expected& in) {  // one quarter turn
  Expected out{in.height, in.width, {}};
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) out.rgb.push_back(in.at(in.width - 1 - y, x, c));
  return out;
}
Expected mirrorTopBottom(const Expected& in) {
  Expected out{in.width, in.height, {}};
  for (uint32_t y = 0; y < in.height; ++y)
    for (uint32_t x = 0; x < in.width; ++x)
      for (int c = 0; c < 3; ++c) out.rgb.push_back(in.at(x, in.height - 1 - y, c));
  return out;
}

// Every sample of the PNG within one step of the expected value at its depth.
void expectPixels(const PngContents& png, const Expected& e, const std::string& label) {
  // A failed ASSERT leaves only this function, not the test that called it. It does keep the loop
  // from comparing pictures of different shapes. The loop also takes three samples per pixel for
  // granted, so a PNG with alpha needs its own comparison.
  ASSERT_EQ(png.width, e.width) << label;
  ASSERT_EQ(png.height, e.height) << label;
  const double top = png.bitDepth == 8 ? 255 : 65535;
  // At 16 bits, 64 is about one step of a 10-bit code, 65535 / 1023.
  const double tolerance = png.bitDepth == 8 ? 1 : 64;  // float order of the two conversions
  size_t off = 0;
  // off counts each sample out of tolerance, but only the first three are printed, so a wholly
  // wrong picture does not flood the log.
  for (size_t i = 0; i < e.rgb.size(); ++i)
    if (std::abs(png.samples[i] - e.rgb[i] * top) > tolerance && off++ < 3)
      ADD_FAILURE() << label << ": sample " << i << " is " << png.samples[i] << ", expected " << e.rgb[i] * top;
  EXPECT_EQ(off, 0u) << label;
}

// Wraps only the first coded picture of the fixture's stream as a HEIF item; extra holds the
// properties a test adds, such as colour or geometry.
Item hevcPicture(uint32_t id, const std::string& fixture, std::vector<PropertyRef> extra = {}) {
  return pictureItem(id, firstCodedPicture(hevcFixture(fixture).annexB), std::move(extra));
}

Planes hevcPlanes(const std::string& fixture) {
  const HevcFixture& f = hevcFixture(fixture);
  return decodeAlone(wire::kPictureCodecHevc, f.width, f.height, f.annexB);
}

class GeneralRoad : public ::testing::Test {
 protected:
  // Gives each test a tools directory made of the named programs and a link to the picture
  // decoder. Skipping here also keeps the test body from running.
  void SetUp() override {
    if (!allProgramsBuilt() || !kPictureDecoder) GTEST_SKIP() << "the programs are not built";
    dir_ = scratch("general_road");
    tools_ = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
    fs::create_symlink(kPictureDecoder, tools_ / "z8_picture_decode");
  }

  // Converts the file; returns the report's last line and the PNG.
  std::pair<ProcessResult, PngContents> convertFile(const Bytes& file, const std::string& name) {
    // Labels hold spaces, colons and commas, so anything but letters and digits becomes an
    // underscore: \"nclx 1-13-6\" is stored as nclx_1_13_6. Labels that differ only in punctuation
    // would share their files.
    std::string stem = name;
    for (char& c : stem)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string in = (dir_ / (stem + ".heic")).string(), out = (dir_ / (stem + ".png")).string();
    writeFile(in, file);
    ProcessResult r = runHost({"--tools", tools_.string(), in, out});
    PngContents png;
    // After a failed run png stays empty, so callers check the exit status before looking at
    // pixels.
    if (r.exitStatus == 0) png = readPng(out);
    return {r, png};
  }

  std::string lastLine(const std::string& out) const {
    // Drops the final newline first, so that rfind finds the one before the last line. With a
    // single line rfind returns npos, and adding 1 wraps to 0, which keeps the whole text.
    std::string text = out.substr(0, out.size() - 1);
    std::string line = text.substr(text.rfind('\n') + 1);
    const std::string prefix = "wrote " + dir_.string() + "/";
    if (line.rfind(prefix, 0) != 0) return line;
    // Swaps the scratch path for OUT, so that reports can be compared as fixed text. The search
    // for \" (\" starts behind the prefix, so a directory name containing it does no harm.
    return "wrote OUT" + line.substr(line.find(" (", prefix.size()));
  }

  fs::path dir_, tools_;
};

TEST_F(GeneralRoad, ConvertsWhatBothProgramsRefuseAsAnIndependentConversionDoes) {
  const std::vector<uint8_t>& p3 = colour::displayP3IccProfile();
  HeifFile geometry;  // clap, then a quarter turn, then the top-bottom mirror
  // The clap offsets count from the picture's centre, 31.5 for 64 pixels. Its left edge is 31.5 -
  // 5 - 39 / 2 = 7 and its top 31.5 + 3 - 29 / 2 = 20, the numbers given to crop in the row below.
  geometry.items = {
      hevcPicture(1, "rext_444_8bit_64x64",
                  {{colrNclx(1, 13, 1, true)}, {clap({40, 1, 30, 1, -5, 1, 3, 1})}, {irot(1)}, {imir(1)}})};
  HeifFile twoImages;  // the primary is the second item
  twoImages.primary = 2;
  // The first item is monochrome, so converting it instead of the primary would give a grey
  // picture and fail the comparison.
  twoImages.items = {hevcPicture(1, "rext_400_8bit_64x64"), hevcPicture(2, "rext_444_8bit_64x64")};

  // One file and how to work out its expected pixels. matrix and full have to match what the
  // file's colour property, or else its bitstream, says. An empty report is not checked, and
  // geometry leaves the picture alone unless a row sets it.
  struct Row {
    const char* label;
    HeifFile file;
    std::string fixture;
    uint32_t matrix;
    bool full;
    std::string report;
    std::function<Expected(const Expected&)> geometry = [](const Expected& e) { return e; };
  };
  const std::string refusedBoth = "shown the ordinary way: not an HDR image for the pane (";
  // The checks after the loop take rows 0 and 7 by position, the Display P3 row and the 10-bit PQ
  // row, so a new row belongs at the end.
  const Row rows[] = {
      {"4:4:4 8-bit with a Display P3 profile",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_444_8bit_64x64", {{colrIcc("prof", p3)}})};
         return f;
       }(),
       "rext_444_8bit_64x64", 1, true,
       "wrote OUT (64x64, 8-bit RGB, Display P3 ICC profile; " + refusedBoth +
           "PRIMARY_NOT_EXPLICIT_HDR), not for the SDR path (SDR_COLR_UNSUPPORTED))"},
      {"nclx 1-13-6",
       [&] {
         HeifFile f;
         // The same bitstream is expected to convert with matrix 1 when the file has no colour
         // property, so matching matrix 6 here shows that the property wins.
         f.items = {hevcPicture(1, "rext_444_8bit_64x64", {{colrNclx(1, 13, 6, true)}})};
         return f;
       }(),
       "rext_444_8bit_64x64", 6, true, ""},
      {"no colour property: the bitstream's",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_444_8bit_64x64")};
         return f;
       }(),
       "rext_444_8bit_64x64", 1, true,
       "wrote OUT (64x64, 8-bit RGB, cICP 1/1/0/1, SDR; " + refusedBoth +
           "PRIMARY_NOT_EXPLICIT_HDR), not for the SDR path (SDR_COLOR_UNKNOWN))"},
      {"clap, irot and imir together", geometry, "rext_444_8bit_64x64", 1, true, "",
       [](const Expected& e) { return mirrorTopBottom(rotateAnticlockwise(crop(e, 7, 20, 40, 30))); }},
      {"monochrome 8-bit",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_400_8bit_64x64", {{colrNclx(1, 13, 1, true)}})};
         return f;
       }(),
       "rext_400_8bit_64x64", 1, true, ""},
      {"monochrome 12-bit",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_400_12bit_62x34", {{colrNclx(1, 13, 1, true)}})};
         return f;
       }(),
       "rext_400_12bit_62x34", 1, true, ""},
      {"identity matrix 4:4:4 10-bit",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_444_10bit_gbr_64x48", {{colrNclx(1, 13, 0, true)}})};
         return f;
       }(),
       "rext_444_10bit_gbr_64x48", 0, true, ""},
      {"10-bit 4:2:0 range extensions, PQ",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_420_64x64", {{colrNclx(9, 16, 9, false)}})};
         return f;
       }(),
       "rext_420_64x64", 9, false, ""},
      {"12-bit 4:2:0 PQ",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "rext_420_12bit_64x64", {{colrNclx(9, 16, 9, false)}})};
         return f;
       }(),
       "rext_420_12bit_64x64", 9, false, ""},
      {"8-bit that z8_hevc_decode cannot decode",
       [&] {
         HeifFile f;
         f.items = {hevcPicture(1, "main_420_8bit_64x64", {{colrNclx(1, 1, 1, false)}})};
         return f;
       }(),
       "main_420_8bit_64x64", 1, false,
       "wrote OUT (64x64, 8-bit RGB, cICP 1/1/0/1, SDR; shown the ordinary "
       "way: accepted for the SDR path, but it is an 8-bit image and z8_hevc_decode decodes only 10-bit pictures)"},
      {"two top-level images", twoImages, "rext_444_8bit_64x64", 1, true, ""},
  };
  for (const auto& r : rows) {
    auto [result, png] = convertFile(r.file.build(), r.label);
    ASSERT_EQ(result.exitStatus, 0) << r.label << ": " << result.err;
    if (!r.report.empty()) { EXPECT_EQ(lastLine(result.out), r.report) << r.label; }
    const Expected expected = r.geometry(convert(hevcPlanes(r.fixture), r.matrix, r.full));
    expectPixels(png, expected, r.label);
    // In this table matrix 9 occurs only in the PQ rows. Those are written at 16 bits; the deep
    // SDR rows, such as 12-bit monochrome, still come out at 8.
    const bool hdr = r.matrix == 9;
    EXPECT_EQ(png.bitDepth, hdr ? 16 : 8) << r.label;
  }
  // The profile is carried byte for byte, and no cICP overrides it.
  auto [result, png] = convertFile(rows[0].file.build(), "profile");
  EXPECT_EQ(png.icc, p3);
  EXPECT_FALSE(png.cicp);
  auto [hdrResult, hdrPng] = convertFile(rows[7].file.build(), "hdr");
  // The matrix is 0 and the range full although the source was 9 and limited, because the PNG
  // holds converted RGB. Primaries and transfer are kept.
  EXPECT_EQ(hdrPng.cicp, (std::vector<uint8_t>{9, 16, 0, 1}));
  EXPECT_TRUE(hdrPng.chunk("cLLI"));
}

TEST_F(GeneralRoad, AssemblesAGridAndReadsAvif) {
  // A 2 x 2 grid of one 8-bit tile, cropped to 120 x 100: each tile converts on its own.
  HeifFile grid;
  // Four 64x64 tiles cover 128x128, so the output size cuts 8 columns and 28 rows off the last
  // tiles. The dimg reference below ties the grid to its tiles.
  grid.items = {gridItem(1, 2, 2, 120, 100, {{colrNclx(1, 13, 1, false)}})};
  for (uint32_t i = 0; i < 4; ++i) grid.items.push_back(hevcPicture(2 + i, "main_420_8bit_64x64"));
  grid.references = {{"dimg", 1, {2, 3, 4, 5}}};
  auto [gridResult, gridPng] = convertFile(grid.build(), "grid");
  ASSERT_EQ(gridResult.exitStatus, 0) << gridResult.err;
  const Expected tile = convert(hevcPlanes("main_420_8bit_64x64"), 1, false);
  // Position x = 70 reads column 6 of the tile. Chroma is not blended across a seam: column 64 has
  // to look like the tile's own left edge.
  Expected whole{120, 100, {}};
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 120; ++x)
      for (int c = 0; c < 3; ++c) whole.rgb.push_back(tile.at(x % 64, y % 64, c));
  expectPixels(gridPng, whole, "grid");

  for (const std::string name : {"av1_420_8bit_64x64", "av1_444_8bit_64x64", "av1_400_10bit_62x34"}) {
    const Av1Fixture& a = av1Fixture(name);
    Av1cFields config;
    config.seqProfile = uint8_t(a.profile);
    config.highBitdepth = a.bitDepth > 8;
    config.monochrome = a.chroma == 400;
    // The configuration has to agree with the bitstream. AV1 counts monochrome as subsampled both
    // ways, so 400 sets the same two flags as 420.
    config.subsamplingX = config.subsamplingY = a.chroma == 420 || a.chroma == 400;
    Item item = av1Item(1, a.width, a.height, {{colrNclx(1, 13, 1, a.fullRange)}}, config);
    item.payload = a.obus;
    HeifFile avif;
    avif.items = {item};
    auto [result, png] = convertFile(avif.build(), name);
    ASSERT_EQ(result.exitStatus, 0) << name << ": " << result.err;
    expectPixels(png, convert(decodeAlone(wire::kPictureCodecAv1, a.width, a.height, a.obus), 1, a.fullRange), name);
  }
}

TEST_F(GeneralRoad, WritesTheAlphaImageAsThePngsAlphaChannel) {
  const Expected colour = convert(hevcPlanes("rext_444_8bit_64x64"), 1, true);
  const Planes cover = hevcPlanes("rext_400_8bit_64x64");  // full range: coverage is code / 255
  for (bool premultiplied : {false, true}) {
    HeifFile f;
    // The auxl reference runs from the alpha item to the colour item, while prem, where present,
    // runs the other way.
    f.items = {hevcPicture(1, "rext_444_8bit_64x64", {{colrNclx(1, 13, 1, true)}}),
               hevcPicture(2, "rext_400_8bit_64x64", {{auxC("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha")}})};
    f.references = {{"auxl", 2, {1}}};
    if (premultiplied) f.references.push_back({"prem", 1, {2}});
    const std::string label = premultiplied ? "premultiplied" : "straight";
    auto [result, png] = convertFile(f.build(), label);
    ASSERT_EQ(result.exitStatus, 0) << label << ": " << result.err;
    EXPECT_NE(lastLine(result.out).find("(64x64, 8-bit RGBA, cICP 1/13/0/1, SDR; shown the ordinary way"),
              std::string::npos)
        << lastLine(result.out);
    // Colour type 6 is RGBA. Together with the sample count it makes the i * 4 indexing below
    // valid.
    ASSERT_EQ(png.colourType, 6) << label;
    ASSERT_EQ(png.samples.size(), size_t(64) * 64 * 4) << label;
    size_t off = 0;
    for (size_t i = 0; i < size_t(64) * 64; ++i) {
      const double a = cover.plane[0][i] / 255.0;
      EXPECT_EQ(png.samples[i * 4 + 3], cover.plane[0][i]) << label << " pixel " << i;
      // The limit also keeps a zero coverage out of the division: code 63 is skipped and 64 is
      // compared.
      if (premultiplied && a < 0.25) continue;  // colour divided by little coverage is coarse
      for (int c = 0; c < 3; ++c) {
        // The PNG's colour is not premultiplied, so it is expected divided by coverage: 0.3 at
        // half coverage becomes 0.6, or 153. Quotients above 1 are cut to 1.
        const double want = std::min(1.0, premultiplied ? colour.rgb[i * 3 + c] / a : colour.rgb[i * 3 + c]) * 255;
        // The division enlarges a one-step error by 1 / a, and rounding adds one more step; at a
        // quarter coverage that allows 5.
        const double tolerance = premultiplied ? 1 / a + 1 : 1;
        if (std::abs(png.samples[i * 4 + c] - want) > tolerance && off++ < 3)
          ADD_FAILURE() << label << " pixel " << i << " channel " << c << ": " << png.samples[i * 4 + c]
                        << ", expected " << want;
      }
    }
    EXPECT_EQ(off, 0u) << label;
  }
}

TEST_F(GeneralRoad, EndsWithASentenceWhereNothingCanDecodeTheFile) {
  HeifFile jpeg;
  jpeg.items = {hevcPicture(1, "rext_444_8bit_64x64")};
  // Only the item's type changes and its payload stays a good HEVC picture, so the refusal must
  // come from the type.
  jpeg.items[0].type = "jpeg";
  auto [result, png] = convertFile(jpeg.build(), "jpeg");
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_NE(result.err.find("nor can it be decoded the ordinary way: its primary image is of type 'jpeg', neither "
                            "HEVC nor AV1."),
            std::string::npos)
      << result.err;

  HeifFile damaged;
  damaged.items = {hevcPicture(1, "rext_444_8bit_64x64")};
  // This item keeps its HEVC type, so unlike the one above it is turned down for its content, with
  // a different sentence but the same exit status.
  damaged.items[0].payload = lengthPrefixed({Bytes{0x4E, 0x01, 0x05, 0x00, 0x80}});  // an SEI, no picture
  auto [cut, none] = convertFile(damaged.build(), "no_picture");
  EXPECT_EQ(cut.exitStatus, 4) << cut.err;
  EXPECT_NE(cut.err.find("nor can it be decoded the ordinary way: its pictures cannot be decoded"), std::string::npos)
      << cut.err;
}

}  // namespace
}  // namespace z8::testing
