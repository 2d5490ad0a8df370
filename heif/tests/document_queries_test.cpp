/*
 * Tests the lookups that run on a parsed Document: an item's type, the property slots tied to an
 * item, and the single property of a given type. Most tests build a file, parse it and query the
 * result; one fills a Document by hand to reach a state that parsing refuses. findSingleProperty
 * also takes the file's bytes, because a Document stores positions and not content, and the tests
 * vary that span separately from the parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "heif_files.h"
#include "z8/bytes.h"
#include "z8/hif/document.h"

namespace z8::hif::tests {
namespace {

using Status = PropertyLookup::Status;

TEST(ItemTypeOf, AnswersTheFirstInfoOfTheItem) {
  Bytes file = fileWithMeta(
      {primaryPitm(), iinf({infe(1, "grid"), infe(2, "hvc1"), infe(1, "hev1")}), primaryIloc(), iprp({ipco({})})});
  Document doc = expectParse(file, kBoth);
  EXPECT_EQ(itemTypeOf(doc, 1), fourcc("grid"));
  EXPECT_EQ(itemTypeOf(doc, 2), fourcc("hvc1"));
  // Item 3 has no infe, and an unknown item answers 0. Item 1 is listed twice, and its later type
  // hev1 has no effect.
  EXPECT_EQ(itemTypeOf(doc, 3), 0u);
}

TEST(PropertyIndicesOf, ListsDistinctSlotsInOrderOfFirstAssociation) {
  std::vector<Bytes> five = {ispe(1, 1), ispe(2, 2), ispe(3, 3), ispe(4, 4), ispe(5, 5)};
  Bytes file = fileWithMeta(
      {primaryPitm(), primaryIinf(), primaryIloc(),
       iprp({ipco(five),
             ipma({{1, {{3, false}, {1, true}}}, {2, {{2, false}}}, {1, {{3, true}, {5, false}, {1, false}}}})})});
  Document doc = expectParse(file, kBoth);
  // Item 1 has two entries, split by one of item 2. Read in order they give 3, 1, then 3, 5, 1;
  // dropping repeats leaves 3, 1, 5. The essential flag plays no part in the comparison.
  EXPECT_EQ(propertyIndicesOf(doc, 1), (std::vector<uint32_t>{3, 1, 5}));
  EXPECT_EQ(propertyIndicesOf(doc, 2), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(propertyIndicesOf(doc, 9).empty());
}

TEST(PropertyIndicesOf, SkipsSlotsTheDocumentDoesNotHold) {
  // Not what a parse yields, but the query must not read past `properties`.
  Document doc;
  doc.properties.resize(3);
  // With three slots the valid indices end at 2. Slots 7 and 3 are out of range, 3 being the first
  // index past the end, and slot 0 is the placeholder, so one index remains.
  doc.associations = {{1, 7, 0}, {1, 0, 0}, {1, 3, 0}, {1, 2, 0}};
  EXPECT_EQ(propertyIndicesOf(doc, 1), (std::vector<uint32_t>{2}));
}

struct LookupRow {
  std::string label;
  std::vector<Bytes> properties;               // ipco children, slots 1..
  std::vector<Association> associations;       // of item 1
  std::vector<Association> otherAssociations;  // of item 2
  // Error is kept apart from absent: it stands for a property that is there but ambiguous or
  // unusable.
  Status expected;
  Bytes content = {};  // of the property found
};

TEST(FindSingleProperty, FindsTheOneBoxOfTheType) {
  const Bytes nclx = colrNclx(9, 16, 9, false);
  // Skips the 8-byte box header, since a lookup answers with the content alone.
  const Bytes nclxContent(nclx.begin() + 8, nclx.end());
  const Bytes icc = colrIcc();
  // Every row looks for colr on item 1. The nclx and ICC boxes are both colr, so having both is an
  // error although their contents differ. One slot associated twice still counts as one property.
  const std::vector<LookupRow> rows = {
      {"present", {ispe(64, 64), nclx}, {{1}, {2}}, {}, Status::present, nclxContent},
      {"absent", {ispe(64, 64)}, {{1}}, {}, Status::absent},
      {"present on another item only", {nclx}, {}, {{1}}, Status::absent},
      {"two of the type", {nclx, icc}, {{1}, {2}}, {}, Status::error},
      {"one slot associated twice", {nclx}, {{1}, {1, true}}, {}, Status::present, nclxContent},
      {"in the ipco but not associated", {ispe(64, 64), nclx}, {{1}}, {}, Status::absent},
      {"zero length", {box("colr", {})}, {{1}}, {}, Status::error},
      {"zero length beside one of another type", {ispe(1, 1), box("colr", {})}, {{1}, {2}}, {}, Status::error},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<IpmaEntry> entries = {{1, row.associations}};
    // Item 2 gets an entry only if the row asks for one; the row that uses it shows that another
    // item's property is not borrowed.
    if (!row.otherAssociations.empty()) entries.push_back({2, row.otherAssociations});
    Bytes file =
        fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco(row.properties), ipma(entries)})});
    Document doc = expectParse(file, kBoth);
    PropertyLookup found = findSingleProperty(doc, spanOf(file), 1, fourcc("colr"));
    EXPECT_EQ(found.status, row.expected);
    if (row.expected == Status::present) {
      // Asserted before the bytes are copied, so that a wrong length stops the test here.
      ASSERT_EQ(found.length, row.content.size());
      EXPECT_EQ(Bytes(found.data, found.data + found.length), row.content);
      EXPECT_GE(found.data, file.data());
    }
  }
}

TEST(FindSingleProperty, RefusesContentOutsideTheSpan) {
  // The span may be shorter than the parsed buffer: the property must lie wholly inside it.
  const Bytes nclx = colrNclx(9, 16, 9, false);
  Bytes file = fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({nclx}), ipma({{1, {{1}}}})})});
  Document doc = expectParse(file, kBoth);
  const Property& p = doc.properties.at(1);
  struct Row {
    const char* label;
    uint64_t spanLength;
    Status expected;
  };
  // Only the span's length changes, while the document stays the same. The last row ends before
  // the content begins, where subtracting the offset from the length without a check would wrap to
  // a huge remainder.
  const std::vector<Row> rows = {
      {"span ends with the content", p.offset + p.length, Status::present},
      {"span ends one byte short", p.offset + p.length - 1, Status::error},
      {"span ends at the content offset", p.offset, Status::error},
      {"span ends before the content offset", p.offset - 1, Status::error},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(findSingleProperty(doc, {file.data(), row.spanLength}, 1, fourcc("colr")).status, row.expected);
  }
}

}  // namespace
}  // namespace z8::hif::tests
