/*
 * Checks the fixed limits of the document parser at their edges. Each case pairs a limit with a
 * function that builds a file holding a given count of one thing, and expectLimits parses the file
 * at the limit and at one more. Builders are shaped so that the quantity under test is the one
 * that reaches its bound, for instance by spreading extents over several items. A final test fills
 * several limits at once and checks that the records are kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "heif_files.h"
#include "z8/hif/document.h"

namespace z8::hif::tests {
namespace {

// One quantity of the parse with a fixed limit: a file holding `limit` of it is accepted
// (in the modes `inside` names), one holding a single more is refused in both modes.
struct LimitCase {
  std::string quantity;
  uint64_t limit;
  // Called with the limit and with limit + 1, so it must build a file that is otherwise acceptable
  // at both counts.
  std::function<Bytes(uint64_t count)> file;
  Outcome inside = kBoth;
};

// This helper and the two after it keep the rest of the meta box valid and swap in the one box a
// case varies.
Bytes withIloc(const Bytes& ilocBox) { return fileWithMeta({primaryPitm(), primaryIinf(), ilocBox, iprp({ipco({})})}); }
Bytes withIinf(const std::vector<Bytes>& iinfBoxes) {
  return fileWithMeta({primaryPitm(), concat(iinfBoxes), primaryIloc(), iprp({ipco({})})});
}
Bytes withIprp(const std::vector<Bytes>& children) {
  return fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp(children)});
}

// Extents of zero-width fields take no bytes, so large extent counts stay small files.
const IlocLayout kNoWidths{.version = 1, .offsetSize = 0, .lengthSize = 0};

// An iinf of version 1 holding `count` copies of one infe box.
Bytes iinfOf(const Bytes& entry, uint64_t count) { return iinf({repeated(entry, count)}, 1, uint32_t(count)); }

void expectLimits(const std::vector<LimitCase>& cases) {
  for (const auto& c : cases) {
    {
      // The trace names the count in use and ends with its block, so a failure is reported under
      // the right one of the two parses.
      SCOPED_TRACE(c.quantity + ": " + std::to_string(c.limit));
      expectParse(c.file(c.limit), c.inside);
    }
    {
      SCOPED_TRACE(c.quantity + ": " + std::to_string(c.limit + 1));
      expectParse(c.file(c.limit + 1), kNeither);
    }
  }
}

TEST(ParseLimits, AcceptsEachItemLimitAndRefusesOneMore) {
  // An iloc of version 1 without items has 8 content bytes, so n - 8 bytes of padding make n. That
  // padding is left over after the last item, which strict mode refuses, hence the lenient outcome
  // at the limit.
  expectLimits({
      {"iloc content bytes", kMaxIlocContent, [](uint64_t n) { return withIloc(iloc({}, {}, Bytes(n - 8, 0))); },
       kLenientOnly},
      {"iloc items", kMaxIlocItems,
       [](uint64_t n) {
         // Version 2 stores the item count and ids in 32 bits, so neither field restricts n to 16
         // bits.
         std::vector<IlocItem> items(n);
         for (uint64_t i = 0; i < n; ++i) items[i].itemId = uint32_t(i + 1);
         return withIloc(iloc({.version = 2}, items));
       }},
      {"extents of one item", kMaxExtentsPerItem,
       [](uint64_t n) { return withIloc(iloc(kNoWidths, {{.itemId = 1, .extents = std::vector<IlocExtent>(n)}})); }},
      {"extents in total", kMaxExtents,
       [](uint64_t n) {
         std::vector<IlocItem> items;
         // Splits the total so that no item exceeds its own limit: if that were 10, then 25
         // extents would become 10, 10 and 5. Repeating the item id is allowed.
         for (uint64_t left = n; left > 0; left -= std::min<uint64_t>(left, kMaxExtentsPerItem))
           items.push_back(
               {.itemId = 1, .extents = std::vector<IlocExtent>(std::min<uint64_t>(left, kMaxExtentsPerItem))});
         return withIloc(iloc(kNoWidths, items));
       }},
      // Version 1 infe boxes are counted without becoming items, so only the count limit applies.
      {"iinf entry count", kMaxInfeEntries, [](uint64_t n) { return withIinf({iinfOf(infeOfContentSize(1, 12), n)}); }},
      {"items over two iinf boxes", kMaxItems,
       [](uint64_t n) {
         // One past the limit, the first box still holds exactly kMaxItems, so the refusal shows
         // that the count carries over into the second box.
         return withIinf({iinfOf(infe(1, "hvc1"), n - 1), iinfOf(infe(2, "hvc1"), 1)});
       }},
      {"ids of one reference", kMaxReferencedIds,
       [](uint64_t n) {
         return fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({})}),
                              iref({{"dimg", 1, std::vector<uint32_t>(n, 2)}})});
       }},
      {"references in total", kMaxReferences,
       [](uint64_t n) {
         // Each reference is from item 1 to no items, so the number of references grows while the
         // number of ids stays at zero.
         return fileWithMeta({primaryPitm(), primaryIinf(), primaryIloc(), iprp({ipco({})}),
                              fullBox("iref", 0, 0, repeated(box("dimg", ByteWriter().u16(1).u16(0).bytes()), n))});
       }},
  });
}

TEST(ParseLimits, AcceptsEachPropertyLimitAndRefusesOneMore) {
  expectLimits({
      {"ipma content bytes", kMaxIpmaContent,
       [](uint64_t n) {
         // An ipma without entries has 8 content bytes, version and flags plus the entry count.
         // The padding after them is refused in strict mode, as with iloc.
         return withIprp({ipco({}), ipma({}, 0, false, Bytes(n - 8, 0))});
       },
       kLenientOnly},
      {"property slots, placeholder included", kMaxPropertySlots,
       [](uint64_t n) { return withIprp({ipco({repeated(freeBox(0), n - 1)})}); }},
      {"property slots over two ipco boxes", kMaxPropertySlots,
       [](uint64_t n) {
         // n - 2 boxes, one more in the second ipco and the placeholder make n slots.
         return withIprp({ipco({repeated(freeBox(0), n - 2)}), ipco({freeBox(0)})});
       }},
      {"ipma entries", kMaxIpmaEntries,
       [](uint64_t n) {
         return withIprp({ipco({}), ipma(std::vector<IpmaEntry>(n, {1, {}}))});
       }},
      {"associations in total", kMaxAssociations,
       [](uint64_t n) {
         std::vector<IpmaEntry> entries;
         // An entry stores its association count in one byte, so the total is cut into runs of at
         // most 255: 600 would become 255, 255 and 90.
         for (uint64_t left = n; left > 0; left -= std::min<uint64_t>(left, 255))
           entries.push_back({1, std::vector<Association>(std::min<uint64_t>(left, 255), {1, false})});
         // Slot 1 has to exist, or the parse would refuse the associations whatever their number.
         return withIprp({ipco({ispe(1, 1)}), ipma(entries)});
       }},
  });
}

TEST(ParseLimits, HoldsEveryRecordAtTheLimit) {
  // The limits bound records, not boxes: records at the limit are all kept.
  std::vector<IpmaEntry> entries;
  for (uint64_t left = kMaxAssociations; left > 0; left -= std::min<uint64_t>(left, 255))
    entries.push_back({1, std::vector<Association>(std::min<uint64_t>(left, 255), {2, false})});
  // All items share id 1, and every association names slot 2 of item 1. Repeats are kept as
  // separate records, which lets three limits be reached in one file.
  Bytes file = fileWithMeta({primaryPitm(), iinfOf(infe(1, "hvc1"), kMaxItems), primaryIloc(),
                             iprp({ipco({repeated(freeBox(0), kMaxPropertySlots - 1)}), ipma(entries)})});
  Document doc = expectParse(file, kBoth);
  EXPECT_EQ(doc.items.size(), kMaxItems);
  EXPECT_EQ(doc.properties.size(), kMaxPropertySlots);
  EXPECT_EQ(doc.associations.size(), kMaxAssociations);
}

}  // namespace
}  // namespace z8::hif::tests
