/*
 * Checks the path from a requested mode and an output name to a finished picture file. The name
 * and the optional mode first settle an output mode or a usage error; the mode and whether the
 * source is HDR then pick an output kind, whose table entry gives the extension, the bit depth and
 * whether a gain map belongs to it. The writer takes that kind with a header and pixels, and
 * returns the line the host reports. Files are read back with separate PNG and JPEG readers, so
 * the bytes on disk are tested as well as the returned text.
 */
#include "z8/host/output_kind.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "jpeg_reader.h"
#include "png_reader.h"
#include "z8/colour/display_p3_icc.h"
#include "z8/encode/avif_output.h"

namespace z8::host {
namespace {

namespace fs = std::filesystem;

// The process id and the test's name keep tests that run at the same time apart, and clearing
// first drops leftovers from an earlier process with the same id. Call it from inside a running
// test: elsewhere there is no current test info to take a name from.
fs::path scratchDir() {
  fs::path dir = fs::temp_directory_path() / ("z8_output_kind_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Fills raw bytes with a pattern that differs between neighbouring bytes and rows. The cast wraps
// at 256: y = 2, i = 29 gives 80 + 203 = 283, stored as 27.
picture::RgbImage picture(uint32_t w, uint32_t h, unsigned bits) {
  picture::RgbImage img;
  img.allocate(w, h, bits);
  for (uint32_t y = 0; y < h; ++y)
    for (size_t i = 0; i < img.rowBytes(); ++i) img.row(y)[i] = uint8_t(40 * y + 7 * i);
  return img;
}

// The empty braces become the end-of-stream iterator. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The output's name says what it holds: its extension chooses the mode where none is asked and
// may not contradict one that is.
TEST(OutputKind, TakesTheModeFromTheOutputsExtension) {
  const std::optional<OutputMode> none, sdr = OutputMode::sdrPng, gainMap = OutputMode::gainMapJpeg;
  struct Row {
    const char* label;
    std::optional<OutputMode> asked;
    std::string output;
    std::optional<OutputMode> mode;  // none: a usage error with this message
    std::string message;
  } rows[] = {
      {"no mode, .png", none, "out/photo.png", OutputMode::hdrPng, ""},
      {"no mode, .jpg", none, "out/photo.jpg", OutputMode::gainMapJpeg, ""},
      {"no mode, .JPEG", none, "photo.JPEG", OutputMode::gainMapJpeg, ""},
      {"no mode, no extension", none, "photo", OutputMode::hdrPng, ""},
      {"no mode, another extension", none, "photo.tif", OutputMode::hdrPng, ""},
      {"no mode, a folder named .jpg", none, "album.jpg/photo", OutputMode::hdrPng, ""},
      {"--sdr, .PNG", sdr, "photo.PNG", OutputMode::sdrPng, ""},
      {"--sdr, no extension", sdr, "photo", OutputMode::sdrPng, ""},
      {"--gainmap, .jpeg", gainMap, "photo.jpeg", OutputMode::gainMapJpeg, ""},
      {"--gainmap, another extension", gainMap, "photo.bin", OutputMode::gainMapJpeg, ""},
      {"--gainmap, .png", gainMap, "photo.png", none, "--gainmap writes a JPEG, but photo.png names a PNG file."},
      {"--sdr, .Jpg", sdr, "photo.Jpg", none, "--sdr writes a PNG, but photo.Jpg names a JPEG file."},
      {"no mode, .Avif", none, "photo.Avif", encode::kWritesAvif ? std::optional(OutputMode::avif) : none,
       "photo.Avif names an AVIF file, which this build of z8_host does not write; name a .png or .jpg."},
      {"--gainmap, .avif", gainMap, "photo.avif", none,
       encode::kWritesAvif
           ? "--gainmap writes a JPEG, but photo.avif names an AVIF file."
           : "photo.avif names an AVIF file, which this build of z8_host does not write; name a .png or "
             ".jpg."},
  };
  for (const Row& row : rows) {
    Outcome<OutputMode> mode = modeForOutput(row.asked, row.output);
    // Success must match the row before either branch runs, so the expected mode is dereferenced
    // only when it is set. The message is compared only for rows that expect a failure.
    ASSERT_EQ(mode.ok(), row.mode.has_value()) << row.label;
    if (mode.ok()) {
      EXPECT_EQ(mode.value(), *row.mode) << row.label;
    } else {
      EXPECT_EQ(mode.failure().status, ExitStatus::usage) << row.label;
      EXPECT_EQ(mode.failure().message, row.message) << row.label;
    }
  }
}

TEST(OutputKind, EachKindWritesItsFileAndItsReportLine) {
  const fs::path dir = scratchDir();
  picture::RgbImage wide = picture(5, 3, 16), narrow = picture(5, 3, 8);
  picture::GreyImage map{5, 3, {}};
  // One grey byte for each pixel: 5 x 3 = 15.
  map.bytes.assign(15, 128);
  // These two log2 boosts return in the Ultra HDR report line with three decimals, as -0.500 and
  // 2.250.
  colour::GainMapValues values = colour::gainMapValuesFor(-0.5f, 2.25f);
  struct Row {
    OutputKind kind;
    const picture::RgbImage* image;
    encode::PngColour colour;
    bool p3;
    std::string shows, line;
  } rows[] = {
      {OutputKind::hdrPng,
       &wide,
       {9, 16, 0, 1, false},
       false,
       "HDR, BT.2100 PQ",
       "(5x3, 16-bit RGB, cICP 9/16/0/1, HDR, BT.2100 PQ)"},
      {OutputKind::sdrPng, &narrow, {12, 13, 0, 1, false}, true, "shown", "(5x3, 8-bit RGB, cICP 12/13/0/1, shown)"},
      {OutputKind::ultraHdrJpeg,
       &narrow,
       {},
       true,
       "shown",
       "(5x3, Ultra HDR JPEG: shown; gain map log2 boost -0.500 to 2.250)"},
      {OutputKind::plainJpeg,
       &narrow,
       {},
       false,
       "SDR source, BT.709",
       "(5x3, JPEG without gain map: SDR source, BT.709)"},
  };
  for (const Row& row : rows) {
    const OutputKindEntry& entry = outputKind(row.kind);
    OutputHeader header;
    header.path = (dir / (std::string("out") + entry.extension)).string();
    header.width = 5, header.height = 3;
    header.colour = row.colour;
    // The same profile pointer goes into the PNG colour and the header's own field, or null in
    // both. The profile name is set either way, so the HDR PNG row also shows that a name alone
    // embeds no profile.
    header.colour.iccProfile = header.icc = row.p3 ? &colour::displayP3IccProfile() : nullptr;
    header.colour.iccName = "Display P3";
    header.gainMapValues = values;
    header.shows = row.shows;
    // The header carries gain map values for every row, but the map itself is passed only where
    // the kind's entry asks for one.
    Outcome<std::string> line = writeOutput(row.kind, header, *row.image, entry.gainMap ? &map : nullptr);
    ASSERT_TRUE(line.ok()) << entry.name << ": " << line.failure().message;
    EXPECT_EQ(line.value(), "wrote " + header.path + " " + row.line);
    if (std::string(entry.extension) == ".png") {
      testing::PngContents png = testing::readPng(header.path);
      EXPECT_EQ(png.bitDepth, int(entry.bitDepth)) << entry.name;
      EXPECT_EQ(png.cicp, (std::vector<uint8_t>{row.colour.primaries, row.colour.transfer, 0, 1})) << entry.name;
      EXPECT_EQ(!png.icc.empty(), row.p3) << entry.name;
    } else {
      std::vector<uint8_t> jpeg = bytesOf(header.path);
      EXPECT_EQ(testing::decodeJpeg(jpeg).width, 5u) << entry.name;
      // The multi-picture index is what lets a JPEG hold a second image, here the gain map, so a
      // plain JPEG must have none.
      EXPECT_EQ(testing::mpfOf(jpeg).found, entry.gainMap) << entry.name;
    }
  }
  fs::remove_all(dir);
}

// A picture that is not what the header and the kind say is the host's own mistake: refused
// as an internal error, with nothing written.
TEST(OutputKind, RefusesAPictureTheHeaderOrTheKindDoesNotDescribe) {
  const fs::path dir = scratchDir();
  const picture::RgbImage deep = picture(4, 4, 16), shallow = picture(4, 4, 8);
  picture::GreyImage map;
  // Half the picture's 4 x 4 size: a gain map may be smaller than the picture it belongs to.
  map.width = map.height = 2;
  map.bytes.resize(4);
  struct Row {
    const char* label;
    OutputKind kind;
    const picture::RgbImage* picture;
    uint32_t width, height;
    const picture::GreyImage* gainMap;
  };
  const Row rows[] = {
      {"a size other than the header's", OutputKind::hdrPng, &deep, 4, 3, nullptr},
      {"8-bit samples for the HDR PNG", OutputKind::hdrPng, &shallow, 4, 4, nullptr},
      {"16-bit samples for a JPEG", OutputKind::plainJpeg, &deep, 4, 4, nullptr},
      {"an Ultra HDR JPEG without its gain map", OutputKind::ultraHdrJpeg, &shallow, 4, 4, nullptr},
  };
  for (const Row& row : rows) {
    OutputHeader header;
    header.path = (dir / "out").string();
    header.width = row.width, header.height = row.height;
    Outcome<std::string> written = writeOutput(row.kind, header, *row.picture, row.gainMap);
    ASSERT_FALSE(written.ok()) << row.label;
    EXPECT_EQ(written.failure().status, ExitStatus::internalError) << row.label;
  }
  OutputHeader header;
  header.path = (dir / "out").string();
  header.width = header.height = 4;
  // The counterpart to the last row: the same picture and size pass once the map is supplied. The
  // path has no extension, so the kind alone decides the format.
  EXPECT_TRUE(writeOutput(OutputKind::ultraHdrJpeg, header, shallow, &map).ok());
  // Exactly one entry means that no call left a second file, such as a temporary one, beside the
  // output.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
  fs::remove_all(dir);
}

TEST(OutputKind, EachModeMakesOneKindOfEachSourceWithOneExtension) {
  struct Row {
    OutputMode mode;
    OutputKind hdr, sdr;
  } rows[] = {
      {OutputMode::hdrPng, OutputKind::hdrPng, OutputKind::sdrPng},
      {OutputMode::sdrPng, OutputKind::sdrPng, OutputKind::sdrPng},
      {OutputMode::gainMapJpeg, OutputKind::ultraHdrJpeg, OutputKind::plainJpeg},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outputKindFor(row.mode, true), row.hdr);
    EXPECT_EQ(outputKindFor(row.mode, false), row.sdr);
    // Both sources share an extension, so a name that suits the mode stays right whichever source
    // is read. The text is compared, not the pointers.
    EXPECT_STREQ(outputKind(row.hdr).extension, outputKind(row.sdr).extension);
  }
  // Comparing addresses shows that the lookup returns the table's own entry; two entries with the
  // same kind would fail here.
  for (const OutputKindEntry& e : outputKinds()) EXPECT_EQ(&outputKind(e.kind), &e) << e.name;
}

}  // namespace
}  // namespace z8::host
