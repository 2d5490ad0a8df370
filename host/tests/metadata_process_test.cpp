// What z8_host carries over from a camera's HEIF into every output: the Exif and XMP as an
// independent reader (exiftool) sees them, with the orientation made normal because the pixels
// are already turned; and in the HDR PNG the content light levels (cLLI) and the mastering
// display (mDCV), read back by a checker written from the chunks' layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host_test_support.h"
#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/document.h"
#include "z8/hif/properties.h"
#include "metadata_fixture.h"
#include "png_reader.h"

namespace z8::testing {
namespace {

// Display P3 with a D65 white, as a file stores them: green, blue, red, white (0.00002 units).
const std::vector<uint16_t> kMdcvGreenBlueRed = {13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450};
constexpr uint32_t kMdcvMax = 10'000'000, kMdcvMin = 50;  // 1,000 and 0.005 cd/m²

// A camera's PQ picture turned a quarter, with Exif and XMP that say so, and a mastering display
// where asked.
t::Bytes cameraFile(bool withMdcv, const std::string& xmp = xmpPacket()) {
  t::HeifFile f;
  std::vector<t::PropertyRef> props = primaryProperties({9, 16, 9, false}, 1);
  if (withMdcv) props.push_back({t::mdcv(kMdcvGreenBlueRed, kMdcvMax, kMdcvMin)});
  f.items.push_back(z8::testing::pictureItem(1, fixturePicture("hdr_420_limited_single"), props));
  addMetadataItems(f, 1, exifItemPayload(exifTiff({.exifWidth = 1111, .exifHeight = 2222})), xmp);
  return f.build();
}

// An SDR camera file turned by `rotation` quarter turns, with the metadata given.
t::Bytes sdrCameraFile(int rotation, const std::vector<uint8_t>& exifPayload, const std::string& xmp) {
  t::HeifFile f;
  f.items.push_back(z8::testing::pictureItem(1, fixturePicture("sdr709_420_limited_single"),
                                             primaryProperties({1, 1, 1, false}, rotation)));
  addMetadataItems(f, 1, exifPayload, xmp);
  return f.build();
}

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
uint16_t be16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] << 8 | d[at + 1]); }

double pqLight(double e) {
  const double p = std::pow(e, 32.0 / 2523.0);
  return 10000.0 * std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 8192.0 / 1305.0);
}

class MetadataProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
    dir_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    tools_ = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  }
  t::ProcessResult host(std::vector<std::string> args) {
    args.insert(args.begin(), {"--tools", tools_.string(), "--compute", Z8_COMPUTE_LIBRARY});
    return runHost(args);
  }
  fs::path dir_, tools_;
};

TEST_F(MetadataProcess, ExiftoolReadsTheCamerasFieldsWithANormalOrientationInEveryOutput) {
#ifndef Z8_EXIFTOOL
  GTEST_SKIP() << "exiftool is not installed";
#else
  const std::string input = (dir_ / "camera.heic").string();
  t::writeFile(input, cameraFile(true));
  // An SDR camera file, turned the other way, whose Exif is little-endian.
  const std::string sdrInput = (dir_ / "sdr-camera.heic").string();
  t::writeFile(
      sdrInput,
      sdrCameraFile(3, exifItemPayload(exifTiff({.littleEndian = true, .exifWidth = 1111, .exifHeight = 2222})),
                    xmpPacket()));
  struct Row {
    const char* label;
    std::vector<std::string> args;
    std::string output;
  } rows[] = {
      {"HDR PNG", {}, "hdr.png"},
      {"SDR PNG", {"--sdr"}, "sdr.png"},
      {"Ultra HDR JPEG", {"--gainmap"}, "hdr.jpg"},
      {"Ultra HDR JPEG in Display P3", {"--gainmap", "--p3"}, "hdr-p3.jpg"},
      {"JPEG of an SDR source", {"--gainmap"}, "sdr.jpg"},
      {"HDR AVIF", {}, "hdr.avif"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = row.args;
    const std::string out = (dir_ / row.output).string();
    args.insert(args.end(), {row.output == "sdr.jpg" ? sdrInput : input, out});
    auto r = host(args);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    auto read = t::runProcess({Z8_EXIFTOOL, "-a", "-G1", "-S", "-n", "-Make", "-Model", "-DateTimeOriginal",
                               "-IFD0:Orientation", "-ExifIFD:ExifImageWidth", "-ExifIFD:ExifImageHeight",
                               "-XMP-tiff:Orientation", "-XMP-xmp:CreatorTool", out});
    ASSERT_EQ(read.exitStatus, 0) << row.label << ": " << read.err;
    EXPECT_EQ(read.out,
              "[IFD0] Make: Z8 Test Optics\n"
              "[IFD0] Model: Model Seven\n"
              "[ExifIFD] DateTimeOriginal: 2026:12:31 12:34:56\n"
              "[IFD0] Orientation: 1\n"
              "[ExifIFD] ExifImageWidth: 2222\n"
              "[ExifIFD] ExifImageHeight: 1111\n"
              "[XMP-tiff] Orientation: 1\n"
              "[XMP-xmp] CreatorTool: Z8 Test Firmware 1.2\n")
        << row.label << ": both pictures are turned a quarter, their size with them";
    EXPECT_EQ(read.err, "") << row.label;
  }
  // The Ultra HDR primary keeps its gain-map directory beside the photo's XMP, in one packet.
  for (const char* name : {"hdr.jpg", "hdr-p3.jpg"}) {
    auto read = t::runProcess({Z8_EXIFTOOL, "-a", "-S", "-XMP-hdrgm:Version", "-XMP-Container:DirectoryItemSemantic",
                               "-XMP-xmp:CreatorTool", (dir_ / name).string()});
    EXPECT_EQ(read.out,
              "Version: 1.0\n"
              "DirectoryItemSemantic: Primary\n"
              "DirectoryItemSemantic: GainMap\n"
              "CreatorTool: Z8 Test Firmware 1.2\n")
        << name;
  }
#endif
}

// A packet over one JPEG segment (a long caption) reaches exiftool whole from every output: in the
// JPEGs through the extension the main packet names.
TEST_F(MetadataProcess, ExiftoolReadsAnXmpPacketTooLargeForOneSegmentWhole) {
#ifndef Z8_EXIFTOOL
  GTEST_SKIP() << "exiftool is not installed";
#else
  const std::string xmp = longXmpPacket(200'000);
  const size_t captionStart = xmp.find("x-default\">") + 11;
  const std::string caption = xmp.substr(captionStart, xmp.find("</rdf:li>") - captionStart);
  const std::string input = (dir_ / "camera.heic").string();
  t::writeFile(input, cameraFile(false, xmp));
  const std::string sdrInput = (dir_ / "sdr-camera.heic").string();
  t::writeFile(sdrInput, sdrCameraFile(1, {}, xmp));
  struct Row {
    const char* label;
    std::vector<std::string> args;
    std::string output;
  } rows[] = {
      {"HDR PNG", {input}, "hdr.png"},
      {"Ultra HDR JPEG", {"--gainmap", input}, "hdr.jpg"},
      {"JPEG of an SDR source", {"--gainmap", sdrInput}, "sdr.jpg"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = row.args;
    const std::string out = (dir_ / row.output).string();
    args.push_back(out);
    auto r = host(args);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    auto read = t::runProcess({Z8_EXIFTOOL, "-a", "-S", "-XMP-dc:Description", "-XMP-xmp:CreatorTool", out});
    ASSERT_EQ(read.exitStatus, 0) << row.label << ": " << read.err;
    // Compared whole, but not printed whole: the caption is 200 kB.
    EXPECT_TRUE(read.out == "Description: " + caption + "\nCreatorTool: Z8 Test Firmware 1.2\n")
        << row.label << ": " << read.out.size() << " bytes, from \"" << read.out.substr(0, 60) << "\" to \""
        << read.out.substr(read.out.size() - std::min<size_t>(read.out.size(), 60)) << "\"";
    EXPECT_EQ(read.err, "") << row.label;
  }
  auto read = t::runProcess({Z8_EXIFTOOL, "-a", "-S", "-XMP-hdrgm:Version", "-XMP-Container:DirectoryItemSemantic",
                             "-Warning", (dir_ / "hdr.jpg").string()});
  EXPECT_EQ(read.out,
            "Version: 1.0\n"
            "DirectoryItemSemantic: Primary\n"
            "DirectoryItemSemantic: GainMap\n");
#endif
}

// A packet that is not XML would make an invalid iTXt chunk (which holds UTF-8 without NUL) or a
// packet no reader takes: the output leaves it out, keeps the Exif, and its line says so.
TEST_F(MetadataProcess, LeavesOutAnXmpPacketThatIsNotXmlAndSaysSo) {
  const std::string input = (dir_ / "camera.heic").string();
  t::writeFile(input, cameraFile(false, xmpPacket(std::string("Z8\0", 3))));
  const std::string out = (dir_ / "hdr.png").string();
  auto r = host({input, out});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("\nwrote ") + 1),
            "wrote " + out +
                " (30x46, 16-bit RGB, cICP 9/16/0/1, HDR, BT.2100 PQ; the photo's XMP is left out: it holds a NUL "
                "byte)\n");
  EXPECT_EQ(r.err, "");
  const t::PngContents png = t::readPng(out);
  EXPECT_FALSE(png.chunk("iTXt"));
  EXPECT_TRUE(png.chunk("eXIf"));
}

// The checker reads the chunks by their layout: cLLI two 32-bit values (0.0001 cd/m²); mDCV red,
// green, blue and white as 16-bit x, y (0.00002), then the largest and smallest luminance.
TEST_F(MetadataProcess, HdrPngAndAvifStateTheirLightLevelsAndTheMasteringDisplay) {
  struct Row {
    const char* label;
    bool withMdcv;
    std::vector<std::string> args;
    bool hdr;
  } rows[] = {
      {"with a mastering display", true, {}, true},
      {"without one", false, {}, true},
      {"SDR rendition", true, {"--sdr"}, false},
  };
  for (const auto& row : rows) {
    const std::string input = (dir_ / "camera.heic").string(), out = (dir_ / "out.png").string();
    t::writeFile(input, cameraFile(row.withMdcv));
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {input, out});
    auto r = host(args);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    const PngContents png = readPng(out);
    auto at = [&](const char* type) {
      return std::find(png.chunkOrder.begin(), png.chunkOrder.end(), type) - png.chunkOrder.begin();
    };
    const auto clli = png.chunk("cLLI"), mdcv = png.chunk("mDCV");
    if (!row.hdr) {
      EXPECT_FALSE(clli) << row.label;
      EXPECT_FALSE(mdcv) << row.label;
      continue;
    }
    ASSERT_TRUE(clli) << row.label;
    EXPECT_LT(at("cLLI"), at("IDAT")) << row.label;
    ASSERT_EQ(clli->size(), 8u);
    // The levels of the pixels themselves, from the PQ equation.
    double peak = 0, sum = 0;
    for (size_t p = 0; p < png.samples.size(); p += 3) {
      const uint16_t brightest = std::max({png.samples[p], png.samples[p + 1], png.samples[p + 2]});
      peak = std::max(peak, pqLight(brightest / 65535.0));
      sum += pqLight(brightest / 65535.0);
    }
    const double average = sum / double(png.samples.size() / 3);
    EXPECT_NEAR(be32(*clli, 0) / 1e4, peak, 1e-3) << row.label;
    EXPECT_NEAR(be32(*clli, 4) / 1e4, average, 1e-3) << row.label;
    EXPECT_GT(peak, 0.0);
    if (!row.withMdcv) {
      EXPECT_FALSE(mdcv) << row.label;
      continue;
    }
    ASSERT_TRUE(mdcv) << row.label;
    EXPECT_LT(at("mDCV"), at("IDAT"));
    ASSERT_EQ(mdcv->size(), 24u);
    const std::vector<uint16_t> redGreenBlueWhite = {be16(*mdcv, 0), be16(*mdcv, 2),  be16(*mdcv, 4),  be16(*mdcv, 6),
                                                     be16(*mdcv, 8), be16(*mdcv, 10), be16(*mdcv, 12), be16(*mdcv, 14)};
    EXPECT_EQ(redGreenBlueWhite, (std::vector<uint16_t>{34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450}));
    EXPECT_EQ(be32(*mdcv, 16), kMdcvMax);
    EXPECT_EQ(be32(*mdcv, 20), kMdcvMin);

    // The AVIF of the same file carries them as properties of its primary item, read with the
    // toolkit's HEIF reader: the levels in whole cd/m², the mastering display as the source has it.
    const std::string avif = (dir_ / "out.avif").string();
    ASSERT_EQ(host({input, avif}).exitStatus, 0) << row.label;
    const t::Bytes file = t::readFile(avif);
    hif::Document doc;
    ASSERT_TRUE(hif::parseDocument(file.data(), file.size(), hif::ParseMode::lenient, doc)) << row.label;
    const hif::ByteSpan span{file.data(), file.size()};
    const hif::PropertyLookup light = hif::findSingleProperty(doc, span, doc.primaryItemId, fourcc("clli"));
    ASSERT_EQ(light.status, hif::PropertyLookup::Status::present) << row.label;
    ASSERT_EQ(light.length, 4u);
    EXPECT_EQ(loadBe16(light.data), uint16_t(std::lround(peak))) << row.label;
    EXPECT_EQ(loadBe16(light.data + 2), uint16_t(std::lround(average))) << row.label;
    const hif::PropertyLookup display = hif::findSingleProperty(doc, span, doc.primaryItemId, hif::code::kMdcv);
    ASSERT_EQ(display.status, hif::PropertyLookup::Status::present) << row.label;
    const t::Bytes box = t::mdcv(kMdcvGreenBlueRed, kMdcvMax, kMdcvMin);
    EXPECT_EQ(t::Bytes(display.data, display.data + display.length), t::Bytes(box.begin() + 8, box.end())) << row.label;
  }
}

}  // namespace
}  // namespace z8::testing
