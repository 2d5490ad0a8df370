/*
 * Encodes small pictures to AVIF in memory, passes the bytes to addHdrProperties and checks both
 * outcomes. When the properties can be added, the file grows by the new boxes and their index
 * entries, and each item's payload reads back unchanged through the hif parser. When they cannot,
 * the call returns false and the bytes must equal a copy taken beforehand. The function edits its
 * argument in place, so each test keeps an untouched vector to compare with.
 */
#include "avif_hdr_properties.h"

#include <gtest/gtest.h>

#include "z8/bytes.h"
#include "z8/encode/avif_output.h"
#include "z8/hif/codes.h"
#include "z8/hif/document.h"
#include "z8/hif/payload.h"

namespace z8::encode {
namespace {

// Every item's payload, in item order, as the toolkit's HEIF reader assembles it.
std::vector<std::vector<uint8_t>> payloads(const std::vector<uint8_t>& file) {
  hif::Document doc;
  // gtest's ASSERT macros return without a value and so cannot stand in a function that returns
  // one. A failed parse is recorded here and the loop runs on whatever doc holds.
  EXPECT_TRUE(hif::parseDocument(file.data(), file.size(), hif::ParseMode::lenient, doc));
  std::vector<std::vector<uint8_t>> out;
  for (const hif::ItemInfo& item : doc.items) {
    // The slot is added before the extraction, so an item that fails still takes its place and
    // later payloads keep their index.
    out.emplace_back();
    EXPECT_TRUE(hif::extractItemPayload(doc, {file.data(), file.size()}, item.itemId, out.back(), 1 << 24));
  }
  return out;
}

// The properties join libavif's file without moving a byte of any item: the picture, its Exif and
// its XMP read back the same.
TEST(AvifHdrProperties, AddsThePropertiesAndMovesEveryItemWithTheBytes) {
  picture::RgbImage p;
  p.allocate(32, 24, 16);
  for (uint32_t y = 0; y < p.height; ++y)
    for (size_t i = 0; i < p.rowBytes(); ++i) p.row(y)[i] = uint8_t(i * 3 + y);
  // The smallest big-endian TIFF: byte order, 42, the offset 8 of the first directory, then a
  // directory of 0 entries with no successor.
  const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  Outcome<std::vector<uint8_t>> plain =
      encodeAvif(p, {}, 2, {.exif = exif, .xmp = xmp, .lightLevel = {}, .masteringDisplay = {}});
  ASSERT_TRUE(plain.ok()) << plain.failure().message;
  const hif::MasteringDisplay display{{{13250, 34500}, {7500, 3000}, {34000, 16000}}, {15635, 16450}, 10'000'000, 50};
  std::vector<uint8_t> file = plain.value();
  ASSERT_TRUE(addHdrProperties(file, colour::ContentLightLevel{12'345'678, 2'344'999}, display));
  // A box header takes 8 bytes, so clli is 8 + 4 = 12 and mdcv 8 + 24 = 32. The last 2 are one
  // association byte for each property.
  EXPECT_EQ(file.size(), plain.value().size() + 12 + 32 + 2);
  EXPECT_EQ(payloads(file), payloads(plain.value()));
  hif::Document doc;
  ASSERT_TRUE(hif::parseDocument(file.data(), file.size(), hif::ParseMode::lenient, doc));
  const hif::ByteSpan span{file.data(), file.size()};
  const hif::PropertyLookup light = hif::findSingleProperty(doc, span, doc.primaryItemId, fourcc("clli"));
  ASSERT_EQ(light.status, hif::PropertyLookup::Status::present);
  // The light levels go in as ten-thousandths of a cd/m2: 12,345,678 is 1234.5678, rounded to 1235
  // = 0x04D3, and 2,344,999 is 234.4999, rounded down to 234.
  EXPECT_EQ(std::vector<uint8_t>(light.data, light.data + light.length), (std::vector<uint8_t>{0x04, 0xD3, 0, 234}))
      << "1,235 and 234 cd/m2, rounded";
  const hif::PropertyLookup mdcv = hif::findSingleProperty(doc, span, doc.primaryItemId, hif::code::kMdcv);
  ASSERT_EQ(mdcv.status, hif::PropertyLookup::Status::present);
  const std::optional<hif::MasteringDisplay> back = hif::parseMdcv({mdcv.data, mdcv.length});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->primaries[2].x, 34000);
  EXPECT_EQ(back->maxLuminance, 10'000'000u);
  EXPECT_EQ(back->minLuminance, 50u);
}

// Properties whose boxes cannot be counted would get indices that name others: the file is left.
TEST(AvifHdrProperties, LeavesAFileWhosePropertiesCannotBeCounted) {
  picture::RgbImage p;
  p.allocate(8, 8, 16);
  Outcome<std::vector<uint8_t>> plain = encodeAvif(p, {}, 2, {});
  ASSERT_TRUE(plain.ok()) << plain.failure().message;
  std::vector<uint8_t> file = plain.value();
  const uint32_t ipco = fourcc("ipco");
  // A box's type follows its 4-byte size, so no type can start before byte 4. The bound of 8
  // covers the type and the size field after it, which is overwritten below.
  size_t at = 4;
  while (at + 8 <= file.size() && loadBe32(&file[at]) != ipco) ++at;
  ASSERT_LE(at + 8, file.size());
  storeBe32(&file[at + 4], 1);  // the first property's size: shorter than its header
  const std::vector<uint8_t> broken = file;
  EXPECT_FALSE(addHdrProperties(file, colour::ContentLightLevel{10'000, 10'000}, std::nullopt));
  EXPECT_EQ(file, broken);
}

// A lone 16-byte ftyp box offers no place for properties, so adding one fails. With neither
// property given the same file succeeds, because there is nothing to place and the layout does not
// matter.
TEST(AvifHdrProperties, LeavesAFileOfAnotherLayoutAsItIs) {
  const std::vector<uint8_t> noMeta = {0, 0, 0, 16, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0};
  std::vector<uint8_t> file = noMeta;
  EXPECT_FALSE(addHdrProperties(file, colour::ContentLightLevel{10'000, 10'000}, std::nullopt));
  EXPECT_EQ(file, noMeta);
  EXPECT_TRUE(addHdrProperties(file, std::nullopt, std::nullopt)) << "nothing to add";
  EXPECT_EQ(file, noMeta);
}

}  // namespace
}  // namespace z8::encode
