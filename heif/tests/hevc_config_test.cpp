/*
 * Builds hvcC box contents in memory, passes them to parseHevcConfig and compares the return value
 * and the filled HevcConfig with what is expected. One complete configuration pins down the output
 * for good input, and patched header bytes show which bits of a byte belong to a field. A table
 * then sets accepted contents beside damaged or oversized ones, and the last test looks at what a
 * failed call leaves in a configuration that was already filled.
 */
#include "z8/hif/hevc.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "heif_files.h"

namespace z8::hif::tests {
namespace {

// Expected in front of each unit in the output, so a unit of n bytes takes n + 4 bytes there.
const Bytes kStartCode = {0, 0, 0, 1};

// Content with a single array of `count` identical units, used to stand on both sides of the limit
// of 4,096 units per array.
Bytes units(size_t count, size_t length) {
  HvccArray array{33, std::vector<Bytes>(count, Bytes(length, 0x42))};
  return hvcCContent({.arrays = std::vector<HvccArray>{array}});
}

TEST(ParseHevcConfig, ReadsTheNumbersAndEveryParameterSetInFileOrder) {
  HvccFields wanted{
      .profileIdc = 4,
      .levelIdc = 153,
      .chromaFormatIdc = 2,
      .bitDepthLuma = 12,
      .bitDepthChroma = 9,
      .nalLengthSize = 2,
      .arrays = std::vector<HvccArray>{
          {32, {Bytes{0x40, 0x01}}}, {33, {Bytes{0x42, 0x01, 0x07}, Bytes{0x42, 0x02}}}, {34, {Bytes{0x44}}}}};
  HevcConfig config;
  // Old bytes must be replaced: a parser that appended would give a result starting with 9, 9, and
  // the comparison below would fail.
  config.parameterSets = {9, 9};
  Bytes content = hvcCContent(wanted);
  ASSERT_TRUE(parseHevcConfig(content.data(), content.size(), config));
  EXPECT_EQ(config.profileIdc, 4);
  EXPECT_EQ(config.levelIdc, 153);
  EXPECT_EQ(config.chromaFormatIdc, 2);
  EXPECT_EQ(config.bitDepthLuma, 12);
  EXPECT_EQ(config.bitDepthChroma, 9);
  EXPECT_EQ(config.nalLengthSize, 2);
  // Units come out array by array, and within the second array in their listed order. Array
  // headers and unit lengths are dropped; only the start codes separate the units.
  EXPECT_EQ(
      config.parameterSets,
      concat({kStartCode, {0x40, 0x01}, kStartCode, {0x42, 0x01, 0x07}, kStartCode, {0x42, 0x02}, kStartCode, {0x44}}));
}

TEST(ParseHevcConfig, ReadsOnlyTheBitsOfEachField) {
  Bytes content = hvcCContent({.profileIdc = 2,
                               .chromaFormatIdc = 3,
                               .bitDepthLuma = 15,
                               .bitDepthChroma = 8,
                               .nalLengthSize = 1,
                               .arrays = {}});
  // The profile is the low five bits of this byte. Setting the top three turns 2 into 0xE2, which
  // must still read as 2.
  content[1] |= 0xE0;  // profile space and tier
  // The low three bits hold the depth minus 8; they are 000 in 0xF8, so the result is 8 despite
  // the five set bits above them.
  content[18] = 0xF8;  // reserved bits around a chroma depth of 8
  HevcConfig config;
  ASSERT_TRUE(parseHevcConfig(content.data(), content.size(), config));
  EXPECT_EQ(config.profileIdc, 2);
  EXPECT_EQ(config.chromaFormatIdc, 3);
  EXPECT_EQ(config.bitDepthLuma, 15);
  EXPECT_EQ(config.bitDepthChroma, 8);
  EXPECT_EQ(config.nalLengthSize, 1);
  // The low two bits hold the length size minus one: 3 there gives 4, whatever the upper six bits
  // are.
  content[21] = 0xFF;
  ASSERT_TRUE(parseHevcConfig(content.data(), content.size(), config));
  EXPECT_EQ(config.nalLengthSize, 4);
}

TEST(ParseHevcConfig, AcceptsOnlyAWellFormedConfiguration) {
  const Bytes good = hvcCContent();
  // Works on a copy, so `good` stays intact for the rows that follow.
  auto edited = [&](std::function<void(Bytes&)> edit) {
    Bytes b = good;
    edit(b);
    return b;
  };
  // 64 units of 65,532 bytes make exactly 4 MiB of parameter sets with their start codes.
  const HvccArray full{33, std::vector<Bytes>(64, Bytes(65532, 0x42))};
  struct Row {
    std::string label;
    Bytes content;
    bool parses;
  };
  // Byte 22 is the array count, so the hand-written rows keep the 22 bytes before it and continue
  // from there. In 1, 0xA1, 0x10, 0x01 that means one array, its type byte and the big-endian unit
  // count 0x1001, which is 4,097. A configuration must yield at least one unit, yet bytes after
  // the last counted array do no harm.
  const std::vector<Row> rows = {
      {"the default three arrays", good, true},
      {"22 bytes", Bytes(good.begin(), good.begin() + 22), false},
      {"23 bytes and no arrays", edited([](Bytes& b) {
         b.resize(23);
         b[22] = 0;
       }),
       false},
      {"configuration version 0", edited([](Bytes& b) { b[0] = 0; }), false},
      {"configuration version 2", edited([](Bytes& b) { b[0] = 2; }), false},
      {"arrays holding no unit", hvcCContent({.arrays = std::vector<HvccArray>{{32, {}}, {33, {}}}}), false},
      {"an array count of 0 before arrays", edited([](Bytes& b) { b[22] = 0; }), false},
      {"one array more than present", edited([](Bytes& b) { b[22] = 4; }), false},
      {"bytes after the last array", concat({good, Bytes(5, 0xFF)}), true},
      {"an array of 4,096 units", units(4096, 1), true},
      {"an array of 4,097 units", units(4097, 1), false},
      {"an array declaring 4,097 units with none present",
       concat({Bytes(good.begin(), good.begin() + 22), Bytes{1, 0xA1, 0x10, 0x01}}), false},
      {"a unit of length 0", hvcCContent({.arrays = std::vector<HvccArray>{{33, {Bytes{0x42}, Bytes{}}}}}), false},
      {"a unit one byte past the content", edited([](Bytes& b) { b.pop_back(); }), false},
      {"a unit length cut short", concat({Bytes(good.begin(), good.begin() + 22), Bytes{1, 0xA0, 0x00, 0x01, 0x00}}),
       false},
      {"an array header cut short", concat({Bytes(good.begin(), good.begin() + 22), Bytes{1, 0xA0, 0x00}}), false},
      {"4 MiB of parameter sets", hvcCContent({.arrays = std::vector<HvccArray>{full}}), true},
      {"one byte over 4 MiB of parameter sets",
       hvcCContent({.arrays = std::vector<HvccArray>{full, {34, {Bytes{0x44}}}}}), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HevcConfig config;
    EXPECT_EQ(parseHevcConfig(row.content.data(), row.content.size(), config), row.parses);
  }
}

TEST(ParseHevcConfig, ResetsTheConfigurationFirst) {
  // Every field starts nonzero, so one that the parser fails to reset shows up below.
  HevcConfig config{.profileIdc = 1,
                    .levelIdc = 2,
                    .chromaFormatIdc = 3,
                    .bitDepthLuma = 4,
                    .bitDepthChroma = 5,
                    .nalLengthSize = 6,
                    .parameterSets = {7}};
  Bytes content = hvcCContent();
  // The 22 bytes contain all the numeric fields but not the array count. The fields must therefore
  // end as 0, neither keeping the old values nor showing those read before the failure.
  EXPECT_FALSE(parseHevcConfig(content.data(), 22, config));
  EXPECT_EQ(config.profileIdc, 0);
  EXPECT_EQ(config.levelIdc, 0);
  EXPECT_EQ(config.chromaFormatIdc, 0);
  EXPECT_EQ(config.bitDepthLuma, 0);
  EXPECT_EQ(config.bitDepthChroma, 0);
  EXPECT_EQ(config.nalLengthSize, 0);
  EXPECT_TRUE(config.parameterSets.empty());
  // A null pointer is refused even when the size given with it is a plausible one.
  EXPECT_FALSE(parseHevcConfig(nullptr, content.size(), config));
}

}  // namespace
}  // namespace z8::hif::tests
