/*
 * Checks how extractItemPayload collects the bytes of one item from a parsed file. The helpers
 * build small files whose item data lies in mdat or idat, and `run` parses each of them, extracts
 * the item and compares the result with its table row. The tables cover the order of extents, the
 * size cap and the bounds of the data. Two further tests call the extraction directly, because
 * they need a span that differs from the parsed file or an output buffer they can inspect after a
 * failure.
 */
#include "z8/hif/payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "heif_files.h"

namespace z8::hif::tests {
namespace {

// Each byte tells its own position, so an expected result shows which offsets were read: with
// `first` 0xA0, the byte at offset 3 is 0xA3. Values wrap after 255.
Bytes ascending(size_t count, uint8_t first = 0) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = uint8_t(first + i);
  return b;
}

// Item 1 of a file: `payload` in mdat (or idat), located by `extents` relative to it.
Bytes fileWithItem(const Bytes& payload, std::vector<IlocExtent> extents = {}, bool inIdat = false) {
  // With `extents` left empty the item is expected to come back as its whole payload, as the "one
  // extent" row shows.
  HeifFile f;
  Item item;
  item.id = 1;
  item.payload = payload;
  item.extents = std::move(extents);
  item.inIdat = inIdat;
  f.items = {item};
  return f.build();
}

// A file whose mdat holds `data` right after the meta box. Extent offsets of file items are
// relative to the start of `data`; base offsets are written as given, 64 bits wide.
Bytes fileWithLocations(const std::vector<IlocItem>& items, const Bytes& data,
                        const std::vector<Bytes>& moreMeta = {}) {
  // File offsets count from the start of the file, but where `data` starts is known only once the
  // file is built. Hence the build runs twice, first to measure and then with the real start.
  auto build = [&](uint64_t dataStart) {
    // A fresh copy for each build keeps the shift from being added to the caller's offsets. Only
    // construction method 0 is shifted; offsets into idat are already relative to its content.
    std::vector<IlocItem> placed = items;
    for (auto& item : placed)
      if (item.constructionMethod == 0)
        for (auto& e : item.extents) e.offset += dataStart;
    // mdat comes last and `data` ends it, so the end of `data` is also the end of the file. The
    // bounds rows rely on this.
    return fileWithMeta(
        {primaryPitm(), primaryIinf(), iloc({.baseOffsetSize = 8}, placed), iprp({ipco({})}), concat(moreMeta)},
        {mdat(data)});
  };
  Bytes probe = build(0);
  // `data` is the tail of the file, so its start is the file size minus its own size. This holds
  // as long as the offset values don't change the length of the boxes that carry them.
  return build(probe.size() - data.size());
}

// The defaults suit most rows: item 1 under the tile cap. `expected` is compared only when the
// extraction succeeds.
struct PayloadRow {
  std::string label;
  Bytes file;
  std::optional<Bytes> expected;  // nothing: the extraction fails
  uint64_t cap = kTilePayloadCap;
  uint32_t itemId = 1;
};

// Each file must first parse in both modes, so a refusal in a row comes from the extraction and
// not from the parser. The ASSERT leaves this function at the first wrong outcome, which skips the
// remaining rows and also guards the dereference of `expected`.
void run(const std::vector<PayloadRow>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Document doc = expectParse(row.file, kBoth);
    // Stale bytes in the output would show up in the comparison if the extraction appended instead
    // of replacing.
    std::vector<uint8_t> out = {0xEE, 0xEE};
    bool ok = extractItemPayload(doc, spanOf(row.file), row.itemId, out, row.cap);
    ASSERT_EQ(ok, row.expected.has_value());
    if (ok) { EXPECT_EQ(out, *row.expected); }
  }
}

TEST(ExtractItemPayload, GathersExtentsInListedOrder) {
  const Bytes six = ascending(6, 0xA0);
  const Bytes a = ascending(3, 0x10), b = ascending(3, 0x20), c = ascending(3, 0x30);
  // Extents are joined as listed, without sorting or merging: offset 3 length 3, then offset 0
  // length 2, gives A3 A4 A5 A0 A1. An item with several iloc entries gets the extents of all of
  // them, even when one entry points into the file and the other into idat. A base offset is added
  // to each extent offset, so 2 + 3 reads from byte 5 of the data.
  run({
      {"one extent", fileWithItem(six), six},
      {"two extents listed out of offset order",
       fileWithItem(six, {{.offset = 3, .length = 3}, {.offset = 0, .length = 2}}),
       Bytes{0xA3, 0xA4, 0xA5, 0xA0, 0xA1}},
      {"one region listed twice", fileWithItem(six, {{.offset = 4, .length = 2}, {.offset = 4, .length = 2}}),
       Bytes{0xA4, 0xA5, 0xA4, 0xA5}},
      {"extents interleaved with another item's",
       fileWithLocations({{.itemId = 1, .extents = {{.offset = 0, .length = 3}}},
                          {.itemId = 2, .extents = {{.offset = 3, .length = 3}}},
                          {.itemId = 1, .extents = {{.offset = 6, .length = 3}}}},
                         concat({a, b, c})),
       concat({a, c})},
      {"base offset plus extent offset",
       fileWithLocations({{.itemId = 1, .baseOffset = 2, .extents = {{.offset = 3, .length = 2}}}}, ascending(8)),
       Bytes{5, 6}},
      {"in idat", fileWithItem(six, {}, true), six},
      {"in idat, two extents", fileWithItem(six, {{.offset = 5, .length = 1}, {.offset = 1, .length = 2}}, true),
       Bytes{0xA5, 0xA1, 0xA2}},
      {"in idat through a base offset",
       fileWithLocations(
           {{.itemId = 1, .constructionMethod = 1, .baseOffset = 2, .extents = {{.offset = 1, .length = 3}}}}, {},
           {idat(ascending(6, 0xA0))}),
       Bytes{0xA3, 0xA4, 0xA5}},
      {"file and idat extents of one item",
       fileWithLocations({{.itemId = 1, .extents = {{.offset = 0, .length = 2}}},
                          {.itemId = 1, .constructionMethod = 1, .extents = {{.offset = 4, .length = 2}}}},
                         a, {idat(six)}),
       Bytes{0x10, 0x11, 0xA4, 0xA5}},
  });
}

TEST(ExtractItemPayload, KeepsWithinTheCap) {
  const Bytes grid64 = ascending(64), grid65 = ascending(65);
  // The cap is inclusive and applies to the sum of the extents: 32 + 32 = 64 passes, while 32 + 33
  // = 65 fails although each extent alone would fit.
  run({
      {"64 bytes under a cap of 64", fileWithItem(grid64), grid64, kGridDescriptorCap},
      {"65 bytes under a cap of 64", fileWithItem(grid65), std::nullopt, kGridDescriptorCap},
      {"two extents summing to the cap",
       fileWithItem(grid64, {{.offset = 0, .length = 32}, {.offset = 32, .length = 32}}), grid64, kGridDescriptorCap},
      {"two extents summing to one over the cap",
       fileWithItem(grid65, {{.offset = 0, .length = 32}, {.offset = 32, .length = 33}}), std::nullopt,
       kGridDescriptorCap},
      {"a claim far beyond the buffer and the cap", fileWithItem(ascending(4), {{.offset = 0, .length = 0xFFFFFFFF}}),
       std::nullopt},
  });
}

TEST(ExtractItemPayload, RefusesExtentsOutsideTheirData) {
  const Bytes six = ascending(6, 0xA0);
  // Added to a small offset, this wraps around 64 bits: max + 2 becomes 1, a valid position in the
  // six idat bytes. In the file row the sum would land one byte before the start of the data.
  const uint64_t max = UINT64_MAX;
  // One bad extent refuses the whole item, even beside a valid one. An extent may end exactly
  // where its data ends: in six idat bytes 2 + 4 = 6 passes and 2 + 5 = 7 fails. Item id 0 is
  // refused although iloc gives it a usable extent.
  run({
      {"an extent of length 0 beside a valid one",
       fileWithItem(six, {{.offset = 0, .length = 3}, {.offset = 3, .length = 0}}), std::nullopt},
      {"an extent of length 0 alone", fileWithItem(six, {{.offset = 0, .length = 0}}), std::nullopt},
      {"an item without extents", fileWithLocations({{.itemId = 1, .extents = {}}}, six), std::nullopt},
      {"an item not in iloc", fileWithItem(six), std::nullopt, kTilePayloadCap, 2},
      {"item id 0", fileWithLocations({{.itemId = 0, .extents = {{.offset = 0, .length = 2}}}}, six), std::nullopt,
       kTilePayloadCap, 0},
      {"idat extent reaching the idat end", fileWithItem(six, {{.offset = 2, .length = 4}}, true),
       Bytes{0xA2, 0xA3, 0xA4, 0xA5}},
      {"idat extent one byte past the idat end", fileWithItem(six, {{.offset = 2, .length = 5}}, true), std::nullopt},
      {"idat extent starting at the idat end", fileWithItem(six, {{.offset = 6, .length = 1}}, true), std::nullopt},
      {"idat extent without an idat box",
       fileWithLocations({{.itemId = 1, .constructionMethod = 1, .extents = {{.offset = 0, .length = 2}}}}, six),
       std::nullopt},
      {"file extent reaching the end of the file",
       fileWithLocations({{.itemId = 1, .extents = {{.offset = 3, .length = 3}}}}, six), Bytes{0xA3, 0xA4, 0xA5}},
      {"file extent one byte past the end of the file",
       fileWithLocations({{.itemId = 1, .extents = {{.offset = 3, .length = 4}}}}, six), std::nullopt},
      // Without the overflow check both sums wrap to small positions inside the buffer.
      {"base and extent offset overflow",
       fileWithLocations({{.itemId = 1, .baseOffset = max, .extents = {{.offset = 0, .length = 1}}}}, six),
       std::nullopt},
      {"idat base and extent offset overflow",
       fileWithLocations(
           {{.itemId = 1, .constructionMethod = 1, .baseOffset = max, .extents = {{.offset = 2, .length = 1}}}}, {},
           {idat(six)}),
       std::nullopt},
  });
}

TEST(ExtractItemPayload, RefusesAnIdatSpanOutsideTheGivenSpan) {
  const Bytes six = ascending(6, 0xA0);
  // The extent covers only the first idat byte, so it stays inside the shortened span below.
  Bytes file = fileWithItem(six, {{.offset = 0, .length = 1}}, true);
  Document doc = expectParse(file, kBoth);
  std::vector<uint8_t> out;
  // The extent lies in the span, the idat content's end does not.
  ByteSpan cut{file.data(), doc.idatSpan.offset + doc.idatSpan.length - 1};
  // The document was parsed from the full file, so its idat span can reach beyond the span passed
  // here. The whole idat range has to fit, not just the bytes that the item uses.
  EXPECT_FALSE(extractItemPayload(doc, cut, 1, out, kTilePayloadCap));
  // Ending exactly at the end of the idat content is enough.
  ByteSpan whole{file.data(), doc.idatSpan.offset + doc.idatSpan.length};
  EXPECT_TRUE(extractItemPayload(doc, whole, 1, out, kTilePayloadCap));
}

TEST(ExtractItemPayload, EmptiesTheOutputAndNeedsABuffer) {
  Bytes file = fileWithItem(ascending(6));
  Document doc = expectParse(file, kBoth);
  std::vector<uint8_t> out = {1, 2, 3};
  // The size is the real one, so the null pointer alone causes the refusal.
  EXPECT_FALSE(extractItemPayload(doc, {nullptr, file.size()}, 1, out, kTilePayloadCap));
  EXPECT_TRUE(out.empty());
  // Filled again so that the second failure, six bytes under a cap of 5, has to empty the output
  // by itself.
  out = {1, 2, 3};
  EXPECT_FALSE(extractItemPayload(doc, spanOf(file), 1, out, 5));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace z8::hif::tests
