/*
 * Tests parseDocument on whole files built in memory. Most tests are tables of ParseRow: run
 * parses each file through expectParse, which is told whether strict and lenient mode should
 * accept it, and then inspects the document. The tables take the boxes inside meta one at a time,
 * covering versions, field widths, counts that disagree with the content, and repeated boxes.
 * Separate tests follow one complete file through the index, pin down what strict mode adds, and
 * make sure a reused Document keeps nothing from an earlier parse.
 */
#include "z8/hif/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "heif_files.h"
#include "z8/bytes.h"

namespace z8::hif::tests {
namespace {

struct ParseRow {
  std::string label;
  Bytes file;
  Outcome expected;
  // Optional; rows that test acceptance or refusal alone leave it empty.
  std::function<void(const Document&)> check = {};
};

void run(const std::vector<ParseRow>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Document doc = expectParse(row.file, row.expected);
    // A file that lenient mode refuses has no contents to inspect. Strict refusal does not prevent
    // the check, so rows accepted in lenient mode alone may carry one too.
    if (row.check && row.expected.lenient) row.check(doc);
  }
}

TEST(ParseDocument, ReadsAWholeFileIntoItsIndex) {
  HeifFile f;
  f.primary = 3;
  // Two tiles and a grid of one row and two columns that joins them into 128 by 64. The grid is
  // the primary item, and the dimg reference lists its tiles in order.
  f.items = {hevcItem(1, 64, 64), hevcItem(2, 64, 64), gridItem(3, 1, 2, 128, 64)};
  // Moves the grid's descriptor out of mdat and into idat, which gives its extent construction
  // method 1 below.
  f.items[2].inIdat = true;
  f.references = {{"dimg", 3, {1, 2}}};
  Bytes file = f.build();
  Document doc = expectParse(file, kBoth);

  EXPECT_EQ(doc.primaryItemId, 3u);
  ASSERT_EQ(doc.items.size(), 3u);
  EXPECT_EQ(doc.items[2].itemId, 3u);
  EXPECT_EQ(doc.items[2].itemType, fourcc("grid"));
  // One extent for each item, in item order, so index 2 belongs to the grid.
  ASSERT_EQ(doc.extents.size(), 3u);
  EXPECT_EQ(doc.extents[2].itemId, 3u);
  EXPECT_EQ(doc.extents[2].constructionMethod, 1u);
  // The descriptor takes 8 bytes: version, flags, rows, columns and two 16-bit sizes.
  EXPECT_EQ(doc.extents[2].extentLength, 8u);
  EXPECT_EQ(doc.idatSpan.length, 8u);
  // The idat span starts at the content and counts from the start of the file, so it can be
  // applied to the buffer as it is.
  EXPECT_EQ(Bytes(file.begin() + long(doc.idatSpan.offset), file.begin() + long(doc.idatSpan.offset + 8)),
            gridDescriptor(1, 2, 128, 64));
  ASSERT_EQ(doc.properties.size(), 5u);  // placeholder, then hvcC and ispe of each tile
  EXPECT_EQ(doc.properties[0].type, 0u);
  // Slots run placeholder, hvcC, ispe, hvcC, ispe, so slot 3 opens the second tile's pair.
  EXPECT_EQ(doc.properties[3].type, fourcc("hvcC"));
  // Two associations for each tile and none for the grid. The last one ties item 2 to slot 4, its
  // ispe.
  ASSERT_EQ(doc.associations.size(), 4u);
  EXPECT_EQ(doc.associations[3].itemId, 2u);
  EXPECT_EQ(doc.associations[3].propertyIndex, 4u);
  ASSERT_EQ(doc.references.size(), 1u);
  EXPECT_EQ(doc.references[0].type, fourcc("dimg"));
  EXPECT_EQ(doc.references[0].fromItemId, 3u);
  EXPECT_EQ(doc.references[0].toItemIds, (std::vector<uint32_t>{1, 2}));
}

TEST(ParseDocument, RequiresOneMetaWithAPrimaryItemAndAnIpco) {
  const Bytes pitmBox = primaryPitm(), iinfBox = primaryIinf(), ilocBox = primaryIloc();
  auto metaBox = [&](std::vector<Bytes> children) { return meta(children); };
  // The rows remove one box at a time to find what a document cannot do without: exactly one meta,
  // a pitm with a non-zero id, and an ipco, even an empty one. iinf, iloc, ipma and ftyp may be
  // missing. Each of the two meta boxes would be accepted alone, so their number is what refuses
  // that file.
  run({
      {"empty ipco and no ipma", fileWithMeta({pitmBox, iinfBox, ilocBox, iprp({ipco({})})}), kBoth,
       [](const Document& d) {
         // An empty ipco still yields the placeholder in slot 0, so slot numbers from an ipma can
         // be used as indices without adjustment.
         EXPECT_EQ(d.properties.size(), 1u);
         EXPECT_TRUE(d.associations.empty());
       }},
      {"no ipco", fileWithMeta({pitmBox, iinfBox, ilocBox, iprp({ipma({})})}), kNeither},
      {"no iprp", fileWithMeta({pitmBox, iinfBox, ilocBox}), kNeither},
      {"pitm naming item 0", fileWithMeta({pitm(0), iinfBox, ilocBox, iprp({ipco({})})}), kNeither},
      {"no pitm", fileWithMeta({iinfBox, ilocBox, iprp({ipco({})})}), kNeither},
      {"only pitm and ipco", fileWithMeta({pitmBox, iprp({ipco({})})}), kBoth},
      {"no meta", concat({ftyp(), mdat(Bytes(16, 0))}), kNeither},
      {"two meta boxes", concat({ftyp(), metaBox({pitmBox, iprp({ipco({})})}), metaBox({pitmBox, iprp({ipco({})})})}),
       kNeither},
      {"meta, then mdat and free",
       fileWithMeta({pitmBox, iinfBox, ilocBox, iprp({ipco({})})}, {mdat(Bytes(4, 0)), freeBox(3)}), kBoth},
      {"meta first, no ftyp", metaBox({pitmBox, iprp({ipco({})})}), kBoth},
  });
}

TEST(ParseDocument, ReadsPitmAndIdatByVersionAndKeepsTheLastOne) {
  // Everything a document needs except the pitm, so each row's own pitm boxes decide the outcome.
  const Bytes rest = concat({primaryIinf(), primaryIloc(), iprp({ipco({})})});
  // Version 0 needs two bytes of id after version and flags, version 1 four. The version 2 row has
  // a complete 32-bit id, so its version alone refuses it. With repeated boxes the later one wins
  // outright: a second pitm naming 0 leaves no primary item, and the file is refused although the
  // first was sound.
  run({
      {"pitm version 1 reads a 32-bit id", fileWithMeta({pitm(0x12345678, 1), rest}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.primaryItemId, 0x12345678u); }},
      {"pitm version 1 with a 16-bit id", fileWithMeta({fullBox("pitm", 1, 0, ByteWriter().u16(1).bytes()), rest}),
       kNeither},
      {"pitm version 0 with a short content", fileWithMeta({fullBox("pitm", 0, 0, Bytes{0}), rest}), kNeither},
      {"pitm version 2", fileWithMeta({fullBox("pitm", 2, 0, ByteWriter().u32(1).bytes()), rest}), kNeither},
      {"a second pitm replaces the first", fileWithMeta({pitm(1), rest, pitm(9)}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.primaryItemId, 9u); }},
      {"a second pitm naming 0 clears the first", fileWithMeta({pitm(1), rest, pitm(0)}), kNeither},
      {"a second idat replaces the first", fileWithMeta({pitm(1), idat(Bytes(5, 1)), rest, idat(Bytes(2, 2))}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.idatSpan.length, 2u); }},
      {"no idat leaves the span empty", fileWithMeta({pitm(1), rest}), kBoth,
       [](const Document& d) {
         EXPECT_EQ(d.idatSpan.offset, 0u);
         EXPECT_EQ(d.idatSpan.length, 0u);
       }},
  });
}

TEST(ParseDocument, CountsInfeBoxesAgainstTheDeclaredCount) {
  // Leaves out the iinf, which every row supplies.
  const Bytes rest = concat({primaryPitm(), primaryIloc(), iprp({ipco({})})});
  const Bytes a = infe(1, "hvc1"), b = infe(2, "hvc1"), c = infe(3, "grid"), d4 = infe(4, "hvc1");
  // The last argument of iinf, where given, is the declared count, which may differ from the
  // entries held. Reading stops once that many infe boxes are seen, so what follows is not looked
  // at, while running out earlier is an error. In the version 1 row with a 16-bit count, the
  // 32-bit read takes in two zero bytes of the next box's size and sees 0x00010000, or 65536
  // entries. A version 1 infe uses up a place in the count but adds no item.
  run({
      {"declaring 3, holding 2", fileWithMeta({iinf({a, b}, 0, 3), rest}), kNeither},
      {"declaring 3, holding 4: the fourth is ignored", fileWithMeta({iinf({a, b, c, d4}, 0, 3), rest}), kBoth,
       [](const Document& d) {
         // The fourth entry is well formed, so its absence shows that the declared count ended the
         // walk.
         ASSERT_EQ(d.items.size(), 3u);
         EXPECT_EQ(d.items[2].itemType, fourcc("grid"));
       }},
      {"stray bytes after the declared count are not read", fileWithMeta({iinf({a, Bytes(3, 0)}, 0, 1), rest}), kBoth},
      {"stray bytes before the declared count is reached", fileWithMeta({iinf({Bytes(3, 0xFF), a}, 0, 1), rest}),
       kNeither},
      {"other children are skipped and not counted", fileWithMeta({iinf({freeBox(2), a}, 0, 1), rest}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.items.size(), 1u); }},
      {"version 1 reads a 32-bit count", fileWithMeta({iinf({a, b}, 1), rest}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.items.size(), 2u); }},
      {"version 1 with a 16-bit count",
       fileWithMeta({fullBox("iinf", 1, 0, concat({ByteWriter().u16(1).bytes(), a})), rest}), kNeither},
      {"content of 5 bytes", fileWithMeta({fullBox("iinf", 0, 0, Bytes{0}), rest}), kNeither},
      {"infe version 1 with 12 content bytes is counted without an item",
       fileWithMeta({iinf({infeOfContentSize(1, 12)}), rest}), kBoth,
       [](const Document& d) { EXPECT_TRUE(d.items.empty()); }},
      {"infe version 1 with 11 content bytes", fileWithMeta({iinf({fullBox("infe", 1, 0, Bytes(7, 0))}), rest}),
       kNeither},
      {"infe version 2 with 11 content bytes", fileWithMeta({iinf({fullBox("infe", 2, 0, Bytes(7, 0))}), rest}),
       kNeither},
      {"infe version 3 reads a 32-bit id", fileWithMeta({iinf({infe(0x10001, "hvc1", 3)}), rest}), kBoth,
       [](const Document& d) {
         // 0x10001 does not fit in 16 bits; an id cut short would read as 1. Version 3 needs 14
         // content bytes: 4 of version and flags, 4 of id, 2 in between and 4 of type. The next
         // row, with 13, lacks the last letter of the type.
         ASSERT_EQ(d.items.size(), 1u);
         EXPECT_EQ(d.items[0].itemId, 0x10001u);
         EXPECT_EQ(d.items[0].itemType, fourcc("hvc1"));
       }},
      {"infe version 3 with 13 content bytes",
       fileWithMeta({iinf({fullBox("infe", 3, 0, ByteWriter().u32(1).u16(0).u24(0x687663).bytes())}), rest}), kNeither},
      {"infe version 2 with exactly 12 content bytes",
       fileWithMeta({iinf({fullBox("infe", 2, 0, ByteWriter().u16(5).u16(0).code("grid").bytes())}), rest}), kBoth,
       [](const Document& d) {
         // The shortest version 2 entry that holds a type: 4 + 2 + 2 + 4 bytes. It has no name
         // after the type, and none is demanded.
         ASSERT_EQ(d.items.size(), 1u);
         EXPECT_EQ(d.items[0].itemId, 5u);
         EXPECT_EQ(d.items[0].itemType, fourcc("grid"));
       }},
  });
}

// A mime item's content type is found, never judged: entries without one parse as before.
TEST(ParseDocument, FindsTheContentTypeOfMimeItems) {
  const Bytes rest = concat({primaryPitm(), primaryIloc(), iprp({ipco({})})});
  // Writes the fixed part of a version 2 entry for item 2 and leaves the strings after the type to
  // the row, so they can be missing or lack their terminating zero.
  auto mimeEntry = [](const Bytes& afterType) {
    return fullBox("infe", 2, 0, concat({ByteWriter().u16(2).u16(0).code("mime").bytes(), afterType}));
  };
  struct Row {
    const char* label;
    Bytes entry;
    std::string contentType;
  } rows[] = {
      {"name and content type", infe(2, "mime", 2, false, "application/rdf+xml"), "application/rdf+xml"},
      {"content type and an encoding after it",
       mimeEntry(ByteWriter().text("xmp").text("application/rdf+xml").text("").bytes()), "application/rdf+xml"},
      {"empty content type", mimeEntry(ByteWriter().text("").text("").bytes()), ""},
      {"unterminated content type", mimeEntry(ByteWriter().text("").text("text/xml", false).bytes()), ""},
      {"no content type at all", mimeEntry(ByteWriter().text("").bytes()), ""},
      {"unterminated name", mimeEntry(ByteWriter().text("name", false).bytes()), ""},
      {"another item type", infe(2, "Exif", 2, false, "application/rdf+xml"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A plain item comes first, so the entry under test is items[1] and items[0] shows what an
    // item that is not mime holds.
    const Bytes file = fileWithMeta({iinf({infe(1, "hvc1"), row.entry}), rest});
    Document doc = expectParse(file, kBoth);
    ASSERT_EQ(doc.items.size(), 2u);
    const ItemInfo& info = doc.items[1];
    // Checked for rows without a content type as well: even an empty range must lie inside the
    // file, because the next line forms a pointer from its offset.
    ASSERT_LE(info.contentTypeOffset + info.contentTypeLength, file.size());
    // Missing, empty and unterminated strings all come back as length zero, so a caller cannot
    // tell them apart by this field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + info.contentTypeOffset), info.contentTypeLength),
              row.contentType);
    EXPECT_EQ(doc.items[0].contentTypeLength, 0u);
  }
}

TEST(ParseDocument, ReadsItemLocations) {
  const Bytes rest = concat({primaryPitm(), primaryIinf(), iprp({ipco({})})});
  // The iloc goes last in the meta box, so its rows also show that it may follow iprp.
  auto withIloc = [&](const Bytes& ilocBox) { return fileWithMeta({rest, ilocBox}); };
  const std::vector<IlocExtent> one = {{.offset = 0, .length = 4}};
  // Rows differ in the iloc alone. A header needs 8 content bytes in versions 0 and 1, and 10 in
  // version 2 for its 32-bit count, so the 7-byte row and the version 2 row with 8 bytes fall
  // short. The method is taken from the low four bits: 0xFFF1 gives 1, which is accepted, while
  // method 2 is refused. Extents are recorded as read, even with an offset far beyond the file, so
  // whoever uses one must check its range.
  run({
      {"version 0 items use method 0", withIloc(iloc({.version = 0}, {{.itemId = 1, .extents = one}})), kBoth,
       [](const Document& d) {
         ASSERT_EQ(d.extents.size(), 1u);
         EXPECT_EQ(d.extents[0].constructionMethod, 0u);
       }},
      {"version 1 method 1", withIloc(iloc({}, {{.itemId = 1, .constructionMethod = 1, .extents = one}})), kBoth,
       [](const Document& d) { EXPECT_EQ(d.extents.at(0).constructionMethod, 1u); }},
      {"version 1 method 2", withIloc(iloc({}, {{.itemId = 1, .constructionMethod = 2, .extents = one}})), kNeither},
      {"method read from the low 4 bits",
       withIloc(iloc({}, {{.itemId = 1, .constructionMethod = 0xFFF1, .extents = one}})), kBoth,
       [](const Document& d) { EXPECT_EQ(d.extents.at(0).constructionMethod, 1u); }},
      {"version 2 reads 32-bit ids and count",
       withIloc(iloc({.version = 2}, {{.itemId = 0x10002, .extents = one}, {.itemId = 1, .extents = one}})), kBoth,
       [](const Document& d) {
         // Two items prove that the first was read with the right width: an id of the wrong size
         // would shift everything behind it.
         ASSERT_EQ(d.extents.size(), 2u);
         EXPECT_EQ(d.extents[0].itemId, 0x10002u);
       }},
      // Long enough for a version 2 header, so only the version refuses it.
      {"version 3", withIloc(fullBox("iloc", 3, 0, Bytes(6, 0))), kNeither},
      {"content of 7 bytes", withIloc(fullBox("iloc", 1, 0, Bytes(3, 0))), kNeither},
      {"version 2 with a 16-bit count", withIloc(fullBox("iloc", 2, 0, Bytes{0x44, 0x00, 0x00, 0x00})), kNeither},
      {"the base offset is repeated in each extent",
       withIloc(iloc(
           {.baseOffsetSize = 4},
           {{.itemId = 1, .baseOffset = 1000, .extents = {{.offset = 1, .length = 2}, {.offset = 7, .length = 3}}}})),
       kBoth,
       [](const Document& d) {
         // Base and extent offset are stored side by side and not summed: the second extent keeps
         // 1000 and 7, and adding them is left to the user of the record.
         ASSERT_EQ(d.extents.size(), 2u);
         EXPECT_EQ(d.extents[1].baseOffset, 1000u);
         EXPECT_EQ(d.extents[1].extentOffset, 7u);
         EXPECT_EQ(d.extents[1].extentLength, 3u);
       }},
      {"a 64-bit extent offset is accepted as read",
       withIloc(iloc({.offsetSize = 8}, {{.itemId = 1, .extents = {{.offset = 0xFFFFFFFFFFFFFF00, .length = 4}}}})),
       kBoth, [](const Document& d) { EXPECT_EQ(d.extents.at(0).extentOffset, 0xFFFFFFFFFFFFFF00u); }},
      {"an extent cut short by the content end",
       withIloc(
           fullBox("iloc", 1, 0, ByteWriter().u8(0x44).u8(0).u16(1).u16(1).u16(0).u16(0).u16(1).u32(0).u16(4).bytes())),
       kNeither},
      {"an item without extents", withIloc(iloc({}, {{.itemId = 1, .extents = {}}})), kBoth,
       [](const Document& d) { EXPECT_TRUE(d.extents.empty()); }},
      {"an item id listed twice keeps both in file order",
       withIloc(iloc({}, {{.itemId = 1, .extents = {{.offset = 10, .length = 1}}},
                          {.itemId = 2, .extents = {{.offset = 20, .length = 1}}},
                          {.itemId = 1, .extents = {{.offset = 30, .length = 1}}}})),
       kBoth,
       [](const Document& d) {
         // The repeated item is neither merged nor moved, so the extents of item 1 stand on both
         // sides of item 2's.
         ASSERT_EQ(d.extents.size(), 3u);
         EXPECT_EQ(d.extents[2].itemId, 1u);
         EXPECT_EQ(d.extents[2].extentOffset, 30u);
       }},
  });
}

TEST(ParseDocument, ReadsEveryIlocFieldWidthUpToEightBytes) {
  const Bytes rest = concat({primaryPitm(), primaryIinf(), iprp({ipco({})})});
  // Width 0 means the field is absent and gives a top value of 0; width 1 gives 255. Width 8 is
  // handled apart because shifting a 64-bit value by 64 bits is undefined.
  for (uint8_t width = 0; width <= 8; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    // The largest value of the width, so a byte too few or too many shows.
    uint64_t top = width == 8 ? UINT64_MAX : (uint64_t(1) << (8 * width)) - 1;
    IlocLayout layout{
        .version = 1, .offsetSize = width, .lengthSize = width, .baseOffsetSize = width, .indexSize = width};
    // The second item acts as a marker. If any field of the first, including the index that is not
    // compared below, were read with a wrong width, item 2's id would come out wrong.
    Bytes file = fileWithMeta(
        {rest,
         iloc(layout, {{.itemId = 1, .baseOffset = top, .extents = {{.offset = top - 1, .length = top, .index = top}}},
                       {.itemId = 2, .extents = {{.offset = top, .length = top}}}})});
    Document doc = expectParse(file, kBoth);
    ASSERT_EQ(doc.extents.size(), 2u);
    EXPECT_EQ(doc.extents[0].baseOffset, top);
    // At width 0, top - 1 wraps to the largest 64-bit value, but no bytes are written for it and
    // the parser reads 0.
    EXPECT_EQ(doc.extents[0].extentOffset, width == 0 ? 0 : top - 1);
    EXPECT_EQ(doc.extents[0].extentLength, top);
    EXPECT_EQ(doc.extents[1].itemId, 2u);
  }
}

TEST(ParseDocument, RefusesAnIlocFieldWidthOfNine) {
  // The first row proves that 8 is allowed in all four fields at once; each later version 1 row
  // raises one field to 9. In the version 0 row the ignored nibble is 15, which would be refused
  // as a width.
  const Bytes rest = concat({primaryPitm(), primaryIinf(), iprp({ipco({})})});
  // No items, so only the widths can refuse the box.
  run({
      {"all widths 8",
       fileWithMeta({rest, iloc({.offsetSize = 8, .lengthSize = 8, .baseOffsetSize = 8, .indexSize = 8}, {})}), kBoth},
      {"offset width 9", fileWithMeta({rest, iloc({.offsetSize = 9}, {})}), kNeither},
      {"length width 9", fileWithMeta({rest, iloc({.lengthSize = 9}, {})}), kNeither},
      {"base offset width 9", fileWithMeta({rest, iloc({.baseOffsetSize = 9}, {})}), kNeither},
      {"index width 9", fileWithMeta({rest, iloc({.indexSize = 9}, {})}), kNeither},
      // Version 0 has no index field, so its low nibble is not a width.
      {"version 0 ignores the index nibble", fileWithMeta({rest, fullBox("iloc", 0, 0, Bytes{0x44, 0x0F, 0x00, 0x00})}),
       kBoth},
  });
}

TEST(ParseDocument, DiffersBetweenModesOnlyInTheThreeStrictChecks) {
  const Bytes rest = concat({primaryPitm(), primaryIinf()});
  // One property tied to item 1, filling its ipma exactly, so the plain boxes pass both modes and
  // a row's own change accounts for any difference.
  const Bytes plainIprp = iprp({ipco({ispe(1, 1)}), ipma({{1, {{1, false}}}})});
  const Bytes plainIloc = primaryIloc();
  const std::vector<IlocExtent> one = {{.offset = 0, .length = 4}};
  // Strict mode alone refuses a non-zero data reference index, bytes left after the last iloc
  // item, and bytes left after the last ipma entry. The exact-fit rows guard the other side: 8
  // content bytes for an empty iloc of version 1 or an empty ipma, and 10 for an iloc of version
  // 2, leave nothing over. The last row shows that construction method 2 is no strict check, since
  // lenient mode refuses it too.
  run({
      {"data reference index 0", fileWithMeta({rest, plainIloc, plainIprp}), kBoth},
      {"data reference index 1",
       fileWithMeta({rest, iloc({}, {{.itemId = 1, .dataReferenceIndex = 1, .extents = one}}), plainIprp}),
       kLenientOnly},
      {"data reference index 1 on a version 0 iloc",
       fileWithMeta({rest, iloc({.version = 0}, {{.itemId = 1, .dataReferenceIndex = 1, .extents = one}}), plainIprp}),
       kLenientOnly},
      {"3 stray bytes after the last iloc item",
       fileWithMeta({rest, iloc({}, {{.itemId = 1, .extents = one}}, Bytes(3, 0)), plainIprp}), kLenientOnly},
      {"iloc of version 1 with no items and exactly 8 bytes", fileWithMeta({rest, iloc({}, {}), plainIprp}), kBoth},
      {"iloc of version 2 with no items and exactly 10 bytes",
       fileWithMeta({rest, iloc({.version = 2}, {}), plainIprp}), kBoth},
      {"iloc with no items and 1 stray byte", fileWithMeta({rest, iloc({}, {}, Bytes{0}), plainIprp}), kLenientOnly},
      {"ipma exactly filled", fileWithMeta({rest, plainIloc, plainIprp}), kBoth},
      {"1 stray byte after the last ipma entry",
       fileWithMeta({rest, plainIloc, iprp({ipco({ispe(1, 1)}), ipma({{1, {{1, false}}}}, 0, false, Bytes{0})})}),
       kLenientOnly},
      {"ipma with no entries and exactly 8 bytes", fileWithMeta({rest, plainIloc, iprp({ipco({}), ipma({})})}), kBoth},
      {"ipma with no entries and stray bytes",
       fileWithMeta({rest, plainIloc, iprp({ipco({}), ipma({}, 0, false, Bytes(2, 0))})}), kLenientOnly},
      // The strict checks do not extend to other boxes that leave bytes over.
      {"pitm with bytes after its id",
       fileWithMeta({fullBox("pitm", 0, 0, ByteWriter().u16(1).u16(0).bytes()), primaryIinf(), plainIloc, plainIprp}),
       kBoth},
      {"iref child with bytes after its ids",
       fileWithMeta(
           {rest, plainIloc, plainIprp, fullBox("iref", 0, 0, box("dimg", ByteWriter().u16(1).u16(0).u8(0).bytes()))}),
       kBoth},
      {"iloc method 2",
       fileWithMeta({rest, iloc({}, {{.itemId = 1, .constructionMethod = 2, .extents = one}}), plainIprp}), kNeither},
  });
}

TEST(ParseDocument, ReadsPropertiesAndTheirAssociations) {
  const Bytes rest = concat({primaryPitm(), primaryIinf(), primaryIloc()});
  // With the placeholder these make six slots, numbered 0 to 5, so 5 is the last valid index and 6
  // the first refused one. The differing sizes tell the boxes apart.
  const std::vector<Bytes> five = {ispe(1, 1), ispe(2, 2), ispe(3, 3), ispe(4, 4), ispe(5, 5)};
  auto withIprp = [&](std::vector<Bytes> children) { return fileWithMeta({rest, iprp(children)}); };
  // Slot numbers are checked against all ipco boxes together, wherever the ipma stands, so the
  // range can be judged only once every child of the iprp has been read. Counts must be backed by
  // bytes: one row promises two associations and holds one, another promises two entries and holds
  // one. The version 2 row declares no entries, so its version alone refuses it.
  run({
      {"slot 0 produces no association", withIprp({ipco(five), ipma({{1, {{0, true}, {2, false}}}})}), kBoth,
       [](const Document& d) {
         // The entry names slots 0 and 2. Slot 0 stands for "no property" and is dropped even when
         // marked essential, without refusing the file.
         ASSERT_EQ(d.associations.size(), 1u);
         EXPECT_EQ(d.associations[0].propertyIndex, 2u);
       }},
      {"slot 5 of 6 slots", withIprp({ipco(five), ipma({{1, {{5, false}}}})}), kBoth},
      {"slot 6 of 6 slots", withIprp({ipco(five), ipma({{1, {{6, false}}}})}), kNeither},
      {"the top bit of a 1-byte association is essential", withIprp({ipco(five), ipma({{1, {{3, true}}}})}), kBoth,
       [](const Document& d) {
         // The stored byte is 0x83: the top bit marks the property essential and the low seven
         // bits give slot 3.
         ASSERT_EQ(d.associations.size(), 1u);
         EXPECT_EQ(d.associations[0].propertyIndex, 3u);
         EXPECT_EQ(d.associations[0].essential, 1);
       }},
      {"flags bit 0 reads 15-bit slots: 0x8003 is slot 3, essential",
       withIprp({ipco(five), ipma({{1, {{3, true}, {0x0004, false}}}}, 0, true)}), kBoth,
       [](const Document& d) {
         ASSERT_EQ(d.associations.size(), 2u);
         EXPECT_EQ(d.associations[0].propertyIndex, 3u);
         EXPECT_EQ(d.associations[0].essential, 1);
         EXPECT_EQ(d.associations[1].propertyIndex, 4u);
         EXPECT_EQ(d.associations[1].essential, 0);
       }},
      {"ipma version 1 reads 32-bit item ids", withIprp({ipco(five), ipma({{0x10001, {{1, false}}}}, 1)}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.associations.at(0).itemId, 0x10001u); }},
      {"ipma version 2", withIprp({ipco(five), fullBox("ipma", 2, 0, ByteWriter().u32(0).bytes())}), kNeither},
      {"ipma content of 7 bytes", withIprp({ipco(five), fullBox("ipma", 0, 0, Bytes(3, 0))}), kNeither},
      {"associations running past the content",
       withIprp({ipco(five), fullBox("ipma", 0, 0, ByteWriter().u32(1).u16(1).u8(2).u8(1).bytes())}), kNeither},
      {"an entry count above the entries held",
       withIprp({ipco(five), fullBox("ipma", 0, 0, ByteWriter().u32(2).u16(1).u8(1).u8(1).bytes())}), kNeither},
      {"ipma before its ipco", withIprp({ipma({{1, {{2, false}}}}), ipco(five)}), kBoth},
      {"a second ipco appends without a second placeholder",
       withIprp({ipco({ispe(1, 1)}), ipma({{1, {{2, false}}}}), ipco({ispe(2, 2)})}), kBoth,
       [](const Document& d) {
         // Placeholder, then one property from each box. The ipma between them names slot 2, which
         // only the second ipco provides, so its association is valid despite coming earlier.
         ASSERT_EQ(d.properties.size(), 3u);
         EXPECT_EQ(d.properties[2].type, fourcc("ispe"));
       }},
      {"a slot no ipco provides", withIprp({ipco({ispe(1, 1)}), ipma({{1, {{2, false}}}})}), kNeither},
      {"every ipco child is a property, whatever its type",
       withIprp({ipco({freeBox(0), userProperty("abcd", Bytes{1, 2})})}), kBoth,
       [](const Document& d) {
         // A free box takes up a slot like any other child. Skipping it would shift the later
         // slots and attach the wrong properties to items.
         ASSERT_EQ(d.properties.size(), 3u);
         EXPECT_EQ(d.properties[1].type, fourcc("free"));
         EXPECT_EQ(d.properties[2].length, 2u);
       }},
      {"associations of two ipma boxes in file order",
       withIprp({ipco(five), ipma({{1, {{4, false}}}}), ipma({{2, {{1, false}}}})}), kBoth,
       [](const Document& d) {
         // Entries of the second box are added behind those of the first and do not replace them,
         // unlike a repeated pitm or idat.
         ASSERT_EQ(d.associations.size(), 2u);
         EXPECT_EQ(d.associations[1].itemId, 2u);
       }},
  });
}

TEST(ParseDocument, RecordsEveryReferenceChild) {
  const Bytes rest = concat({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({})})});
  // Version 0 stores ids in 16 bits, version 1 in 32, and the count of ids is 16 bits in the short
  // rows here. The version 2 box is empty, so its version alone refuses it. The last two rows
  // break a child from within: one ends inside its count, the other announces two ids and holds
  // one.
  run({
      {"version 0 with 16-bit ids", fileWithMeta({rest, iref({{"dimg", 1, {2, 3}}, {"zzzz", 4, {}}})}), kBoth,
       [](const Document& d) {
         // The type zzzz has no special meaning and the reference names no items, yet it is
         // recorded. Sorting out the types is left to the queries.
         ASSERT_EQ(d.references.size(), 2u);
         EXPECT_EQ(d.references[0].toItemIds, (std::vector<uint32_t>{2, 3}));
         EXPECT_EQ(d.references[1].type, fourcc("zzzz"));
         EXPECT_EQ(d.references[1].fromItemId, 4u);
       }},
      {"version 1 with 32-bit ids", fileWithMeta({rest, iref({{"auxl", 0x10001, {0x20002}}}, 1)}), kBoth,
       [](const Document& d) {
         // Both ids need more than 16 bits, so a narrow read would show as 1 and 2.
         ASSERT_EQ(d.references.size(), 1u);
         EXPECT_EQ(d.references[0].fromItemId, 0x10001u);
         EXPECT_EQ(d.references[0].toItemIds, (std::vector<uint32_t>{0x20002}));
       }},
      {"two iref boxes append", fileWithMeta({rest, iref({{"dimg", 1, {2}}}), iref({{"thmb", 3, {1}}})}), kBoth,
       [](const Document& d) { EXPECT_EQ(d.references.size(), 2u); }},
      {"version 2", fileWithMeta({rest, fullBox("iref", 2, 0, {})}), kNeither},
      {"content of 3 bytes", fileWithMeta({rest, box("iref", Bytes(3, 0))}), kNeither},
      {"a child too short for its count",
       fileWithMeta({rest, fullBox("iref", 0, 0, box("dimg", ByteWriter().u16(1).u8(0).bytes()))}), kNeither},
      {"ids running past the child",
       fileWithMeta({rest, fullBox("iref", 0, 0, box("dimg", ByteWriter().u16(1).u16(2).u16(2).bytes()))}), kNeither},
  });
}

TEST(ParseDocument, ParsingAgainStartsFromAnEmptyDocument) {
  // The first file has more of everything: a second item, a reference and an idat. The second file
  // has no reference or idat of its own, so anything left from the first parse would show.
  HeifFile two;
  two.items = {hevcItem(1, 64, 64), hevcItem(2, 64, 64)};
  two.references = {{"thmb", 2, {1}}};
  two.items[1].inIdat = true;
  HeifFile one;
  one.items = {hevcItem(1, 64, 64)};
  Bytes first = two.build(), second = one.build();

  Document doc;
  ASSERT_TRUE(parseDocument(first.data(), first.size(), ParseMode::strict, doc));
  // The same Document is passed again without being cleared by the caller; the parser has to reset
  // it.
  ASSERT_TRUE(parseDocument(second.data(), second.size(), ParseMode::strict, doc));
  EXPECT_EQ(doc.items.size(), 1u);
  EXPECT_EQ(doc.extents.size(), 1u);
  // The placeholder, hvcC and ispe. A second placeholder or a leftover property would raise the
  // count.
  EXPECT_EQ(doc.properties.size(), 3u);
  EXPECT_EQ(doc.associations.size(), 2u);
  EXPECT_TRUE(doc.references.empty());
  EXPECT_EQ(doc.idatSpan.length, 0u);

  // A null pointer with a non-zero length is refused even in lenient mode, and without being read.
  EXPECT_FALSE(parseDocument(nullptr, second.size(), ParseMode::lenient, doc));
}

}  // namespace
}  // namespace z8::hif::tests
