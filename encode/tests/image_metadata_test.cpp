#include "z8/encode/image_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "metadata_fixture.h"

namespace z8::encode {
namespace {

namespace t = z8::testing;
using testing::ExifFields;

t::Bytes fileWith(const std::vector<uint8_t>& exifPayload, const std::string& xmp,
                  std::vector<t::PropertyRef> primaryProperties = {}) {
  t::HeifFile f;
  f.items.push_back(t::hevcItem(1, 64, 48, std::move(primaryProperties)));
  testing::addMetadataItems(f, 1, exifPayload, xmp);
  return f.build();
}

TEST(ImageMetadata, ReadsTheExifAndXmpOfThePrimaryWithTheOrientationMadeNormal) {
  for (bool little : {false, true}) {
    ExifFields fields;
    fields.littleEndian = little;
    const t::Bytes file = fileWith(testing::exifItemPayload(testing::exifTiff(fields)), testing::xmpPacket());
    const ImageMetadata m = readImageMetadata(file);
    ExifFields normal = fields;
    normal.orientation = 1;
    EXPECT_EQ(m.exif, testing::exifTiff(normal)) << "little-endian " << little;
    EXPECT_EQ(m.xmp, testing::xmpPacket("Z8 Test Firmware 1.2", 1));
    EXPECT_FALSE(m.masteringDisplay);
  }
}

// The outputs' pixels are turned: after a quarter turn the Exif's size trades sides with them.
TEST(ImageMetadata, TradesTheExifImageSizeAfterAQuarterTurn) {
  for (bool little : {false, true})
    for (uint8_t angle : {0, 1, 2, 3}) {
      const std::string label = "irot " + std::to_string(angle) + (little ? ", little-endian" : "");
      ExifFields fields{.littleEndian = little, .exifWidth = 4032, .exifHeight = 3024};
      std::vector<t::PropertyRef> turn;
      if (angle) turn.push_back({t::irot(angle), true});
      const ImageMetadata m =
          readImageMetadata(fileWith(testing::exifItemPayload(testing::exifTiff(fields)), "", turn));
      ExifFields shown = fields;
      shown.orientation = 1;
      if (angle % 2) std::swap(shown.exifWidth, shown.exifHeight);
      EXPECT_EQ(m.exif, testing::exifTiff(shown)) << label;
    }
  // Only a pair is traded: a lone width stays as it is.
  std::vector<uint8_t> lone = testing::exifTiff({.exifWidth = 4032, .exifHeight = 3024});
  std::vector<uint8_t> loneWanted = testing::exifTiff({.orientation = 1, .exifWidth = 4032, .exifHeight = 3024});
  const uint8_t heightEntry[] = {0xA0, 0x03, 0, 4};  // ExifImageHeight, LONG
  const size_t at = size_t(std::search(lone.begin(), lone.end(), heightEntry, heightEntry + 4) - lone.begin());
  ASSERT_LT(at, lone.size());
  lone[at + 1] = loneWanted[at + 1] = 0x04;  // now another tag
  EXPECT_TRUE(normaliseExifOrientation(lone, true));
  EXPECT_EQ(lone, loneWanted);
}

// A reader takes the orientation in any integer type, so each is made normal.
TEST(ImageMetadata, MakesTheExifOrientationNormalInEveryIntegerType) {
  for (uint16_t type : {1, 3, 4, 6, 8, 9})
    for (bool little : {false, true}) {
      ExifFields fields{.orientationType = type, .littleEndian = little};
      std::vector<uint8_t> tiff = testing::exifTiff(fields);
      ASSERT_TRUE(normaliseExifOrientation(tiff));
      fields.orientation = 1;
      EXPECT_EQ(tiff, testing::exifTiff(fields)) << "type " << type << ", little-endian " << little;
    }
  // A type that is not an integer keeps its bytes.
  std::vector<uint8_t> rational = testing::exifTiff({.orientationType = 5});
  const std::vector<uint8_t> before = rational;
  ASSERT_TRUE(normaliseExifOrientation(rational));
  EXPECT_EQ(rational, before);
}

// A packet that is not XML, or not UTF-8, or holds NUL would be an invalid iTXt chunk or a packet
// no reader takes: it is left out, and the reason kept for the report line.
TEST(ImageMetadata, LeavesOutAnXmpPacketThatIsNotXmlAndSaysWhy) {
  const std::vector<uint8_t> exif = testing::exifItemPayload(testing::exifTiff({}));
  struct Row {
    const char* label;
    std::string xmp, why;
  } rows[] = {
      {"NUL", testing::xmpPacket(std::string("Z8\0", 3)), "it holds a NUL byte"},
      {"Latin-1", testing::xmpPacket("Z8 \xE9"), "it is not UTF-8"},
      {"unclosed", testing::xmpPacket().substr(0, 200), "it is not well-formed XML (line 4: unclosed token)"},
  };
  for (const Row& row : rows) {
    const ImageMetadata m = readImageMetadata(fileWith(exif, row.xmp));
    EXPECT_EQ(m.xmp, "") << row.label;
    EXPECT_EQ(m.xmpLeftOut, row.why) << row.label;
    EXPECT_FALSE(m.exif.empty()) << row.label;
  }
}

TEST(ImageMetadata, ReadsThePrimarysMasteringDisplay) {
  const t::Bytes file =
      fileWith({}, "", {{t::mdcv({8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450}, 40'000'000, 5)}});
  const ImageMetadata m = readImageMetadata(file);
  ASSERT_TRUE(m.masteringDisplay);
  EXPECT_EQ(m.masteringDisplay->primaries[0].x, 8500);
  EXPECT_EQ(m.masteringDisplay->primaries[2].y, 14600);
  EXPECT_EQ(m.masteringDisplay->maxLuminance, 40'000'000u);
  EXPECT_EQ(m.masteringDisplay->minLuminance, 5u);
  EXPECT_TRUE(m.exif.empty());
  EXPECT_TRUE(m.xmp.empty());
}

// Bytes from outside: what does not hold together is left out, and nothing is read out of bounds
// (the sanitizer build runs this too).
TEST(ImageMetadata, LeavesOutWhatIsMalformedOrNotThePrimarys) {
  const std::vector<uint8_t> tiff = testing::exifTiff({});
  auto withTiff = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> changed = tiff;
    std::copy(bytes.begin(), bytes.end(), changed.begin() + std::ptrdiff_t(at));
    return testing::exifItemPayload(changed);
  };
  auto exifOnly = [&](const std::vector<uint8_t>& payload) { return fileWith(payload, ""); };
  auto referencedFrom = [&](uint32_t to, const std::string& type, const std::string& contentType) {
    t::HeifFile f;
    f.items.push_back(t::hevcItem(1, 64, 48));
    f.items.push_back(t::hevcItem(2, 64, 48));
    t::Item item;
    item.id = 900;
    item.type = type;
    item.contentType = contentType;
    const std::string xmp = testing::xmpPacket();
    item.payload = type == "Exif" ? testing::exifItemPayload(tiff) : std::vector<uint8_t>(xmp.begin(), xmp.end());
    f.items.push_back(item);
    f.references.push_back({"cdsc", 900, {to}});
    return f.build();
  };
  std::vector<uint8_t> huge = testing::exifItemPayload(tiff);
  huge.resize(kExifCap + 5, 0);
  struct Row {
    const char* label;
    t::Bytes file;
  } rows[] = {
      {"TIFF offset past the payload", exifOnly({0xFF, 0xFF, 0xFF, 0xF0, 'E', 'x'})},
      {"TIFF offset that wraps", exifOnly({0xFF, 0xFF, 0xFF, 0xFF, 'M', 'M', 0, 42, 0, 0, 0, 8})},
      {"payload shorter than its offset field", exifOnly({0, 0})},
      {"no byte-order mark", withTiff(0, {'X', 'X'})},
      {"not 42 after the mark", withTiff(2, {0, 43})},
      {"first directory past the end", withTiff(4, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"more entries than bytes", withTiff(8, {0xFF, 0xFF})},
      {"Exif larger than kept", exifOnly(huge)},
      {"Exif describing another item", referencedFrom(2, "Exif", "")},
      {"XMP describing another item", referencedFrom(2, "mime", "application/rdf+xml")},
      {"mime item of another type", referencedFrom(1, "mime", "text/plain")},
      {"not a HEIF file", t::Bytes(100, 0x41)},
  };
  for (const auto& row : rows) {
    const ImageMetadata m = readImageMetadata(row.file);
    EXPECT_TRUE(m.exif.empty()) << row.label;
    EXPECT_TRUE(m.xmp.empty()) << row.label;
  }
  // The primary's own XMP is still read when its Exif is malformed.
  EXPECT_FALSE(readImageMetadata(fileWith(withTiff(0, {'X', 'X'}), testing::xmpPacket())).xmp.empty());
}

// The camera for the viewer's words: Make and Model as the file has them, inline when they take
// at most four bytes; what does not hold together reads as absent and nothing is read out of
// bounds (the sanitizer build runs this too).
TEST(ImageMetadata, ReadsTheCameraOfTheFirstDirectoryWithinItsBounds) {
  for (bool little : {false, true}) {
    const ExifCamera camera =
        readExifCamera(testing::exifTiff({.make = "Apple", .model = "iPhone XR", .littleEndian = little}));
    EXPECT_EQ(camera.make, "Apple") << "little-endian " << little;
    EXPECT_EQ(camera.model, "iPhone XR") << "little-endian " << little;
  }
  // Big-endian offsets of exifTiff's first directory: Make's entry at 10, Model's at 22; the texts at 80.
  const std::vector<uint8_t> tiff = testing::exifTiff({.make = "Z8 Test Optics", .model = "Model Seven"});
  auto withTiff = [&](std::vector<std::pair<size_t, std::vector<uint8_t>>> changes) {
    std::vector<uint8_t> changed = tiff;
    for (const auto& [at, bytes] : changes) std::copy(bytes.begin(), bytes.end(), changed.begin() + std::ptrdiff_t(at));
    return changed;
  };
  std::vector<uint8_t> longMake = testing::exifTiff({.make = std::string(5000, 'A'), .model = "Model Seven"});
  struct Row {
    const char* label;
    std::vector<uint8_t> tiff;
    std::string make, model;
  } rows[] = {
      {"a make of four bytes in the entry", withTiff({{14, {0, 0, 0, 4, 'L', 'G', 'E', 0}}}), "LGE", "Model Seven"},
      {"no NUL in the entry's four", withTiff({{14, {0, 0, 0, 4, 'S', 'O', 'N', 'Y'}}}), "SONY", "Model Seven"},
      {"text up to its first NUL", withTiff({{80, {'Z', '8', 0}}}), "Z8", "Model Seven"},
      {"count past the end", withTiff({{14, {0x7F, 0xFF, 0xFF, 0xFF}}}), "", "Model Seven"},
      {"offset past the end", withTiff({{18, {0xFF, 0xFF, 0xFF, 0xF0}}}), "", "Model Seven"},
      {"not ASCII", withTiff({{12, {0, 7}}}), "", "Model Seven"},
      {"more entries than bytes", withTiff({{8, {0xFF, 0xFF}}}), "", ""},
      {"first directory past the end", withTiff({{4, {0x7F, 0xFF, 0xFF, 0xFF}}}), "", ""},
      {"no byte-order mark", withTiff({{0, {'X', 'X'}}}), "", ""},
      {"shorter than a header", {'M', 'M', 0, 42}, "", ""},
      {"a make longer than kept", longMake, std::string(kExifCameraTextCap, 'A'), "Model Seven"},
  };
  for (const Row& row : rows) {
    const ExifCamera camera = readExifCamera(row.tiff);
    EXPECT_EQ(camera.make, row.make) << row.label;
    EXPECT_EQ(camera.model, row.model) << row.label;
  }
}

}  // namespace
}  // namespace z8::encode
