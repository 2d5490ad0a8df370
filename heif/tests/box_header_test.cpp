/*
 * Tests how box headers are sized, first on readBoxHeader alone and then through whole document
 * parses. The header tests run tables of small buffers through expectHeader. The walk tests build
 * complete files, place a good or damaged box at the end of one nesting level, and expect strict
 * and lenient parsing to agree. The last tests cover open-ended boxes and check that offsets
 * recorded deep in the tree count from the start of the buffer.
 */
#include "z8/hif/box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "heif_files.h"
#include "z8/bytes.h"

namespace z8::hif::tests {
namespace {

struct HeaderRow {
  std::string label;
  Bytes buffer;
  uint64_t start = 0;
  std::optional<uint64_t> end;  // the buffer's end unless set
  std::optional<BoxHeader> expected;
};

void expectHeader(const HeaderRow& row) {
  SCOPED_TRACE(row.label);
  // An unset end means the whole buffer. Rows set it to show that the range, not the buffer,
  // limits a box.
  auto header = readBoxHeader(row.buffer.data(), row.buffer.size(), row.start, row.end.value_or(row.buffer.size()));
  // Presence is asserted first, since the comparisons below dereference both optionals.
  ASSERT_EQ(header.has_value(), row.expected.has_value());
  if (!header) return;
  EXPECT_EQ(header->type, row.expected->type);
  EXPECT_EQ(header->start, row.expected->start);
  EXPECT_EQ(header->size, row.expected->size);
  EXPECT_EQ(header->contentOffset, row.expected->contentOffset);
  EXPECT_EQ(header->contentSize, row.expected->contentSize);
}

constexpr uint32_t kFree = fourcc("free");

TEST(BoxHeader, AppliesTheSizeRuleAtItsLimits) {
  const Bytes four(4, 0xEE);
  // An expected header lists type, start, size, content offset and content size. Size counts the
  // header, so 4 content bytes give 12 with a short header and 20 with a 16-byte one. Zero means
  // "the rest of the range" in the short field alone; as a 64-bit size it is refused for being
  // smaller than its own header.
  std::vector<HeaderRow> rows = {
      {"short size 8, empty content", box("free", {}), 0, {}, BoxHeader{kFree, 0, 8, 8, 0}},
      {"short size exactly filling the range", box("free", four), 0, {}, BoxHeader{kFree, 0, 12, 8, 4}},
      {"short size one byte past the range", concat({boxHeader("free", 13), four}), 0, {}, std::nullopt},
      {"short size past a range that ends before the buffer", box("free", four), 0, 11, std::nullopt},
      {"short size 0 covers the rest of the range", concat({openBox("free", four), four}), 0, 12,
       BoxHeader{kFree, 0, 12, 8, 4}},
      {"short size 0 with nothing after the header", openBox("free", {}), 0, {}, BoxHeader{kFree, 0, 8, 8, 0}},
      {"size 1 with 16 bytes left", largeBox("free", {}), 0, {}, BoxHeader{kFree, 0, 16, 16, 0}},
      {"size 1 with 15 bytes left",
       concat({ByteWriter().u32(1).code("free").bytes(), Bytes(7, 0)}),
       0,
       {},
       std::nullopt},
      {"64-bit size 16 with content after it",
       concat({boxHeader("free", 20, true), four}),
       0,
       {},
       BoxHeader{kFree, 0, 20, 16, 4}},
      {"64-bit size 15", concat({boxHeader("free", 15, true), four}), 0, {}, std::nullopt},
      {"64-bit size 8", concat({boxHeader("free", 8, true), four}), 0, {}, std::nullopt},
      {"64-bit size 0 is not the rest of the range", concat({boxHeader("free", 0, true), four}), 0, {}, std::nullopt},
      {"64-bit size one byte past the range", concat({boxHeader("free", 21, true), four}), 0, {}, std::nullopt},
      {"64-bit size beyond 32 bits", concat({boxHeader("free", 0x100000010ull, true), four}), 0, {}, std::nullopt},
      {"offsets stay relative to the buffer",
       concat({Bytes(5, 0xEE), box("free", four)}),
       5,
       {},
       BoxHeader{kFree, 5, 12, 13, 4}},
      {"a box that starts at the range end", box("free", {}), 8, {}, std::nullopt},
  };
  // Sizes below the 8-byte header are refused. 0 and 1 are left out because they have meanings of
  // their own, covered by the rows above.
  for (uint32_t size = 2; size <= 7; ++size)
    rows.push_back(
        {"short size " + std::to_string(size), concat({boxHeader("free", size), four}), 0, {}, std::nullopt});
  // The box is 8 bytes long, so starting at 8 - left leaves that many: with 3 left the read starts
  // at 5, too late for a whole header.
  for (size_t left = 1; left <= 7; ++left)
    rows.push_back({std::to_string(left) + " bytes left", box("free", {}), 8 - left, {}, std::nullopt});
  for (const auto& row : rows) expectHeader(row);
}

TEST(BoxHeader, RefusesARangeOutsideTheBuffer) {
  // The box takes 16 bytes, 8 of header and 8 of content. The last call reads it with a correct
  // range, which shows that the three refusals come from the null pointer, the end past the buffer
  // and the start past the end.
  const Bytes b = box("free", Bytes(8, 0));
  EXPECT_FALSE(readBoxHeader(nullptr, b.size(), 0, b.size()));
  EXPECT_FALSE(readBoxHeader(b.data(), b.size(), 0, b.size() + 1));
  EXPECT_FALSE(readBoxHeader(b.data(), b.size(), 9, 8));
  EXPECT_TRUE(readBoxHeader(b.data(), b.size(), 0, b.size()));
}

// Every level of the parse applies the same rule: the box under test is the last one of
// its enclosing range.
enum class Level { top, meta, iprp, ipco, iref };

Bytes fileWithLastBoxAt(Level level, const Bytes& last) {
  // Gives the box to the one level asked for and nothing to the others, so a file differs from a
  // valid one in a single place.
  auto at = [&](Level l) { return level == l ? last : Bytes{}; };
  // A sound reference from item 1 to item 2 comes first, so the walk has to step over a good child
  // before it meets the box under test.
  Bytes references = concat({box("dimg", ByteWriter().u16(1).u16(1).u16(2).bytes()), at(Level::iref)});
  return concat({
      ftyp(),
      meta({hdlr(), primaryPitm(), primaryIinf(), primaryIloc(), fullBox("iref", 0, 0, references),
            iprp({ipco({ispe(64, 64), at(Level::ipco)}), ipma({{1, {{1, false}}}}), at(Level::iprp)}),
            at(Level::meta)}),
      mdat(Bytes(4, 0)),
      at(Level::top),
  });
}

TEST(BoxWalk, AppliesTheBoxRuleAtEveryLevel) {
  // A content that also reads as a reference (from item 1 to none), so iref can hold it.
  const Bytes content = ByteWriter().u16(1).u16(0).bytes();
  struct Row {
    const char* label;
    Bytes last;
    bool parses;
  };
  // The content is 4 bytes, so a whole box is 12 and the row one byte too long claims 13. Below
  // the top level more of the file follows, so that row is refused only if the parser holds a
  // child to its parent's range and not to the end of the buffer.
  const std::vector<Row> rows = {
      {"plain box", box("free", content), true},
      {"short size 0 reaching the end of the range", openBox("free", content), true},
      {"64-bit size", largeBox("free", content), true},
      {"3 stray zero bytes", Bytes(3, 0), false},
      {"7 stray bytes", Bytes(7, 0), false},
      {"size one byte past the range", concat({boxHeader("free", 8 + content.size() + 1), content}), false},
      {"short size 7", concat({boxHeader("free", 7), content}), false},
      {"size 1 with fewer than 16 bytes left", concat({boxHeader("free", 1), content}), false},
      {"64-bit size 15", concat({boxHeader("free", 15, true), content}), false},
  };
  const std::vector<std::pair<const char*, Level>> levels = {
      {"top level", Level::top}, {"meta", Level::meta}, {"iprp", Level::iprp},
      {"ipco", Level::ipco},     {"iref", Level::iref},
  };
  for (const auto& [levelName, level] : levels) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(levelName) + ": " + row.label);
      expectParse(fileWithLastBoxAt(level, row.last), row.parses ? kBoth : kNeither);
    }
  }
}

TEST(BoxWalk, ShortSizeZeroCoversTheRestOfTheFile) {
  // The open meta box swallows everything behind it, so nothing trails it.
  Bytes file = concat({ftyp(), openBox("meta", concat({Bytes(4, 0), hdlr(), primaryPitm(), primaryIinf(), primaryIloc(),
                                                       iprp({ipco({})})}))});
  // The four zero bytes at the start of the meta content are its version and flags. The box has
  // size 0, so its end is taken from the end of the file.
  expectParse(file, kBoth);
  // An open box before another box takes that box into its content.
  Bytes swallowed = fileWithMeta({openBox("free", {}), primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({})})});
  // The open box hides pitm and ipco along with the rest, and a document without them is refused
  // in both modes.
  expectParse(swallowed, kNeither);
}

TEST(BoxWalk, RecordsNestedOffsetsRelativeToTheBuffer) {
  const Bytes property = ispe(640, 480);
  Bytes file = fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({property})})});
  Document doc = expectParse(file, kBoth);
  ASSERT_EQ(doc.properties.size(), 2u);
  // Slot 0 is a placeholder, so the first property box of the file is at index 1.
  const Property& p = doc.properties[1];
  EXPECT_EQ(p.type, fourcc("ispe"));
  ASSERT_EQ(p.length, property.size() - 8);
  // The recorded offset is used directly on the file, without adding the position of any enclosing
  // box. The content starts after the 8-byte header.
  EXPECT_EQ(Bytes(file.begin() + long(p.offset), file.begin() + long(p.offset + p.length)),
            Bytes(property.begin() + 8, property.end()));
}

}  // namespace
}  // namespace z8::hif::tests
