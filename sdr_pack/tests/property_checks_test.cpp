// The property rules, table by table, run through the whole packetizer in-process; and the
// checks that only a hand-built Document can reach.
#include "z8/sdr_pack/property_checks.h"

#include <gtest/gtest.h>

#include "answer.h"
#include "z8/bytes.h"
#include "z8/sdr_pack/reject.h"

namespace z8::sdr_pack {
namespace {

using namespace fixtures;

TEST(PropertyRules, ColourTable) { expectTable(colourCases()); }
TEST(PropertyRules, PixiTable) { expectTable(pixiCases()); }
TEST(PropertyRules, RotationTable) { expectTable(rotationCases()); }
TEST(PropertyRules, FirstOffendingPropertyDecides) { expectTable(propertyOrderCases()); }
TEST(PropertyRules, TransformsDuplicatesAndEssentialUnknowns) { expectTable(otherPropertyCases()); }

const char* rejectOf(SdrContext& context, uint32_t itemId) {
  try {
    context.checkItemProperties(itemId);
  } catch (const Reject& r) { return r.reason; }
  return nullptr;
}

// The parse never yields these; the routine still refuses them on its own.
TEST(PropertyRules, RefusesSlotsAndContentsOutsideTheDocument) {
  const uint8_t buffer[16] = {};
  hif::Document doc;
  doc.primaryItemId = 1;
  doc.properties = {{}, {fourcc("udes"), 4, 12}, {fourcc("udes"), 8, 9}, {fourcc("udes"), 17, 0}};
  struct Row {
    const char* label;
    std::vector<hif::PropertyAssociation> associations;
    const char* token;
  };
  const Row rows[] = {
      {"slot 0", {{1, 0, 0}}, reason::kPropIndex},
      {"slot past the properties", {{1, 4, 0}}, reason::kPropIndex},
      {"bad slot after a good one", {{1, 1, 0}, {1, 9, 0}}, reason::kPropIndex},
      {"content ending at the buffer end", {{1, 1, 0}}, nullptr},
      {"content one byte past the end", {{1, 2, 0}}, reason::kPropBounds},
      {"offset past the end", {{1, 3, 0}}, reason::kPropBounds},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    doc.associations = row.associations;
    SdrContext context(doc, {buffer, sizeof buffer}, 1);
    EXPECT_STREQ(rejectOf(context, 1), row.token);
  }
}

// The colour accepted for one item binds the later ones; only the primary sets rotation.
TEST(PropertyRules, KeepsTheRunsColourAndRotationAcrossItems) {
  testing::Bytes file = sdrGrid().build();
  hif::Document doc;
  ASSERT_TRUE(hif::parseDocument(file.data(), file.size(), hif::ParseMode::strict, doc));
  SdrContext context(doc, {file.data(), file.size()}, 1);
  PropertySummary primary = context.checkItemProperties(1);
  EXPECT_EQ(primary.hasColr, 1);
  EXPECT_EQ(context.colour.seen, 1);
  EXPECT_EQ(context.colour.transferCharacteristics, 1);
  PropertySummary tile = context.checkItemProperties(2);
  EXPECT_EQ(tile.hasColr, 0);
  EXPECT_EQ(tile.hasIspe, 1);
  EXPECT_EQ(tile.hasHevcConfig, 1);
  EXPECT_EQ(context.rotation, 0u);
}

}  // namespace
}  // namespace z8::sdr_pack
